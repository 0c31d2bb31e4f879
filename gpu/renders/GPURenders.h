#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SxImageAlphaByte;
class SxImageRgbaBytes;

//==============================================================================
// Small GPU renders around single filters. Each returns false, leaving what it would
// write untouched, when an argument is refused or no GL context or GL step works. Any
// thread but the message thread: GPU work waits while another thread's runs.

/** Tints the image by its mean grey towards the source's colour (the source stretched over
    the image), mixed by the source's alpha x strength, in place. Only mode 0 has a
    program: any other mode is refused. */
bool handTintCompositeGpu (SxImageRgbaBytes& image, const SxImageRgbaBytes& source, int mode, float strength);

/** The 256-entry table of a tone mask of the type (0 shadows, 1 mid tones, 2 highlights)
    and amount, indexed by a Lab image's first colour byte. Entries clamp to 0..255 before
    truncation; where the rule would divide zero by zero (the type's limit on its own
    index) the entry is 255. False, the table untouched, for another type or an amount
    that is not finite. */
bool makeLabToneTable (float amount, int type, std::array<uint8_t, 256>& table) noexcept;

/** Fills the mask (of the image's size; another is refused) through makeLabToneTable from
    a Lab copy of the image made on the GPU. */
bool labToneMask (const SxImageRgbaBytes& image, SxImageAlphaByte& mask, float amount, int type);

/** True when the GL maximum texture size is at least size (false without a context). */
bool gpuSupportsTextureSize (int size);

/** Makes the superpixel segmentation's Lab step use the GPU conversion, falling back to the
    CPU's Lab bytes when it fails or runs on the message thread. Called once the GL limit
    has been read at start-up. Any thread. */
void installGpuLabStepForSegmentation();

//==============================================================================
// Fractal noise: seven octaves of gradient noise from the improved-noise permutation, one
// picture over the whole image (tiles continue it). scale sizes the noise's first octave
// (scale x 0.325 x max (width, height) / 16 pixels per cell), roughness the weight of the
// finer octaves, seed shifts the lattice. Refused (false, nothing written) for a scale
// that is not finite and positive or any other argument that is not finite.

/** Writes the noise into every byte of the mask. */
bool fractalNoiseGpu (SxImageAlphaByte& mask, float scale, float roughness, float seed);

/** Adds (noise - 0.5) x strength to every colour channel, in place; alpha kept. */
bool noiseBlendAGpu (SxImageRgbaBytes& image, float scale, float strength, float roughness, float seed);

/** Multiplies every colour channel by 1 + (2 noise - 1) x strength, in place; alpha kept. */
bool noiseBlendBGpu (SxImageRgbaBytes& image, float scale, float strength, float roughness, float seed);

/** The permutation of the reference improved-noise implementation (151, 160, 137 ... 180). */
const std::array<uint8_t, 256>& getImprovedNoisePermutation() noexcept;

/** The 256 x 256 RGBA bytes of the noise's permutation texture: texel (column j, row i)
    holds v = perm[(perm[i] + j) mod 256] in A and its gradient (of 16) as 64 g + 64 in
    R, G, B. */
std::vector<uint8_t> makeNoisePermutationTexels();

/** The seven octave weights of a roughness: 0.5, then each times g = roughness x 0.3 +
    0.55 (single precision), divided by their sum (summed from the second up). */
std::array<float, 7> getFractalNoiseWeights (float roughness) noexcept;

//==============================================================================
// Noise-map roughening of a grey mask: the mask is blurred (Gaussian, sigma), then its soft
// edge is moved by the noise map's bytes at the same pixels (a map smaller than the mask
// counts 0 where it does not reach), shaped by the seed. Tiles overlap by at least the
// blurs' reach, so the result does not depend on the GL limit. False, the mask untouched,
// for a sigma that is not finite and non-negative, a seed that is not finite, or any GPU
// failure.

/** One blur (two renders) and one program; alternate thresholds the blurred mask by the
    noise instead of moving its edge. */
bool roughenMaskWithNoiseMapGpu (SxImageAlphaByte& mask, const SxImageAlphaByte& noiseMap, float seed, float sigma, bool alternate);

/** Blur and edge move by the first map, then a second blur and edge move by the second. */
bool roughenMaskWithTwoNoiseMapsGpu (SxImageAlphaByte& mask, const SxImageAlphaByte& noiseMap, const SxImageAlphaByte& secondNoiseMap,
                                     float seed, float firstSigma, float secondSigma);

//==============================================================================
// Bump-map lighting: one white directional light over a height map. Heights of the
// image's size are the image's own; a map of another size repeats over the image, scaled
// by textureScale. Where the surface faces the light the colour gains lightAdjuster times
// how much more it faces it than flat ground; where it turns away it changes by
// shadowAdjuster times that (negative) amount. Alpha is kept. A map of another size goes
// to each tile cut to the texels that tile reads. False, the image untouched, for an
// argument that is not finite, an empty map, a map of another size of which a tile reads
// more than a texture holds, or any GPU failure.

/** Lights the image in place; angles in degrees (azimuth 90 lights along +x, elevation 0
    lies in the image plane, 360 a quarter turn up). */
bool bumpMapLightingGpu (SxImageRgbaBytes& image, const SxImageAlphaByte& heightMap, float textureScale, float azimuth, float elevation,
                         float depth, float lightAdjuster, float shadowAdjuster);

/** bumpMapLightingGpu with azimuth -45 and elevation 55. */
bool bumpMapLightingFixedLightGpu (SxImageRgbaBytes& image, const SxImageAlphaByte& heightMap, float textureScale, float depth,
                                   float lightAdjuster, float shadowAdjuster);

/** The light direction: az = (azimuth - 90) / 360 x 2 pi, el = elevation / 360 x pi / 2,
    normalise (cos az cos el, sin az cos el, sin el), in double precision. */
std::array<float, 3> getBumpLightNormal (float azimuth, float elevation) noexcept;

/** 2550 / max (0.4 x depthTerm, 0.001) / 255, depthTerm = (max (w, h) / 1024 + 1) x 0.5 x depth. */
float getBumpNormalizedHeight (int width, int height, float depth) noexcept;

//==============================================================================
// Watercolour: regions of colours infused with roughened edges, then painted as wet washes
// that flow along a direction map. Colours are stored uint32 (A, R, G, B bytes in memory);
// entry j carries the index j + 1, so entries past the 255th match nothing and are skipped.
// Tiles of min (3000, (GL limit - 300) x 0.95) pixels overlap by 150, so the result does
// not depend on the GL limit; a limit that leaves no tile is refused.

/** 1 - sqrt (0.241 R^2 + 0.691 G^2 + 0.068 B^2) of the colour's bytes / 255 (double
    precision, the result single). */
float perceivedDarkness (uint32_t colour) noexcept;

/** Whether the infuse's first accumulation of a colour of this darkness takes the whole
    colour (brightness, index and second brightness) rather than the second brightness
    alone: darkness <= 0.575 - 0.575 threshold, or > 0.43 threshold + 0.57. */
bool watercolorInfuseTakesWholeColour (float darkness, float threshold) noexcept;

/** Three maps of the source's size from its A bytes (the colour index, 0 none): for each
    colour in turn its pixels are blurred (blurSigma), their edge roughened by cached noise
    (of the size and s = max (w, h) / 1024 x scale; seed shapes it) and blurred again
    (s x 1.75 when narrow, else 2.75), and the colour's brightness (1 - darkness) and index
    / 255 laid where the edges reach; later colours win. brightness, index and
    secondBrightness get the three maps (bytes), replacing what they held. False, the
    outputs untouched, for an argument that is not finite, a negative blurSigma or scale,
    a blur beyond 1000, a cancel of the noise or any GPU failure. */
bool watercolorInfuseGpu (std::unique_ptr<SxImageAlphaByte>& brightness, std::unique_ptr<SxImageAlphaByte>& index,
                          std::unique_ptr<SxImageAlphaByte>& secondBrightness, const SxImageRgbaBytes& source,
                          const std::vector<uint32_t>& colours, float blurSigma, float threshold, float seed, bool narrow, float scale);

/** How many times the infuse's noise maps were built in this process (for tests). */
int getWatercolorNoiseMapBuildsForTesting() noexcept;

/** The size of the framebuffer pair of the last watercolour tile drawn (for tests). */
std::pair<int, int> getWatercolorLastFramebufferSizeForTesting() noexcept;

/** The wet fill's flow strength g: spread x 0.5, plus 0.5 in mode 1. */
float getWetFlowStrength (float spread, int mode) noexcept;

/** The flow passes per colour P = 255 / colours x 0.7 x (g x 0.75 + 0.25). */
float getWetFlowPasses (int colourCount, float g) noexcept;

/** The passes k = 0, 1 ... while k < P: none for P <= 0 or NaN, at most 256. */
int getWetFlowPassCount (float passes) noexcept;

/** The flow's SIGMA: (g x 0.25 + sigmaAmount x 0.75) x 12 / 255 + 6 / 255. */
float getWetFlowSigma (float g, float sigmaAmount) noexcept;

/** Paints the colours into the output as wet washes over the three region maps (the
    infuse's brightness, index and second brightness, of the output's size): per colour a
    fill and an outline where the index map carries the colour, then flow passes along
    the direction map (the output's size or smaller; A, R the doubled angle, G its
    coherence) that spread the paint inside its region, spread and mode setting their
    number (getWetFlowPassCount), sigmaAmount how far tones mix, outlineStrength the
    edge. Every output pixel is replaced (white where nothing is painted). False, the
    output untouched, for an argument that is not finite, an empty or larger direction
    map, region maps of another size, or any GPU failure. */
bool watercolorWetFillGpu (SxImageRgbaBytes& output, const SxImageRgbaBytes& directionMap, const SxImageAlphaByte& region1,
                           const SxImageAlphaByte& region2, const SxImageAlphaByte& region3, const std::vector<uint32_t>& colours,
                           float spread, float sigmaAmount, float outlineStrength, int mode, float scale);

//==============================================================================
// Multi-pass sampling guided by an edge map or a direction map, in place. Each pass reads
// the previous one; passes 0 and 1 run one pass. Tiles overlap by what the passes reach,
// so the result does not depend on the GL limit, and random choices follow the pixel's
// place in the whole image and the seed. An edge map is read at the image's pixels (0
// where it does not reach). False, the image untouched, for an argument that is not
// finite or past its bound (GPUGuidedPasses.h), or any GPU failure.

/** Each pass moves every pixel to a random neighbour within jitterRadius pixels when their
    edge bytes differ by at most edgeDifference x 255 (colours jitter inside the regions the
    edges outline). */
bool edgeJitterGpu (SxImageRgbaBytes& image, const SxImageAlphaByte& edgeMap, float jitterRadius, float edgeDifference, float seed, int passes);

/** Each pass moves every pixel to a random neighbour within diffuseRadius pixels, the move
    shortened by the pixel's edge byte e to (255 - e) / 255 of it (edges stay put). */
bool edgeDiffuseGpu (SxImageRgbaBytes& image, const SxImageAlphaByte& edgeMap, float diffuseRadius, float seed, int passes);

/** Each pass streaks every pixel along the direction map (computeTensorAngleMapGpu's
    doubled-angle result, any size, stretched over the image): a Gaussian-weighted mean
    (sigma x length steps) along a straight line of up to length steps of scale x
    coherence pixels each way, each pixel's streak of a random 1 .. length steps. An empty
    map is refused. */
bool tensorStreakGpu (SxImageRgbaBytes& image, const SxImageRgbaBytes& tensorMap, float length, float sigma, float scale, float seed, int passes);

/** The edge members on a mask (as grey; the channel average written back). */
bool edgeJitterMaskGpu (SxImageAlphaByte& mask, const SxImageAlphaByte& edgeMap, float jitterRadius, float edgeDifference, float seed, int passes);
bool edgeDiffuseMaskGpu (SxImageAlphaByte& mask, const SxImageAlphaByte& edgeMap, float diffuseRadius, float seed, int passes);

/** The multi-pass members on a mask (as grey; the channel average written back): see
    SxImageRgbaBytes::diffuseGpu, neighbourhoodMultiPassGpu and plainMultiPassGpu. */
bool diffuseMaskGpu (SxImageAlphaByte& mask, float diffuse, int passes, float seed);
bool neighbourhoodMultiPassMaskGpu (SxImageAlphaByte& mask, int passes);
bool plainMultiPassMaskGpu (SxImageAlphaByte& mask, int passes);
