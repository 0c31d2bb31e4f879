#pragma once

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/filters/GPUPicturePlacement.h"
#include "gpu/filters/GPUSourceImageBinding.h"
#include "gpu/graph/GPUImageMultiPassTextureSamplingFilter.h"
#include "gpu/graph/GPUImageTwoPassTextureSamplingFilter.h"

#include <memory>

//==============================================================================
/*
    The structure-tensor pipeline (GetTensors -> BlurTensors -> GetTensorsAngle, whose
    result is the direction map or "tensor map") and the smoothing along a direction map
    held on the CPU (AnisotropicSmooth, EdgeFlow, EdgeFlowEdgeAware). The encodings and
    the walk are documented with the programs in GPUTensorShaderSources.h.

    The smoothing filters compile their walk's length (max (trunc (length), 1), at most
    maxFlowLength) and document scale (kept in 0..maxDocScale, written with two
    decimals, a '.' whatever the locale) into the program: one pass walks at most
    length x docScale texels each way. A length or scale that is not finite, or a
    missing or empty tensor image (or edge map), leaves the filter not ready: it
    uploads and draws nothing and reports why, so the caller's image is kept.
*/

/** The tensor image of the input's luminance (neighbour differences). */
class GPUImageGetTensors : public GPUImageTextureSamplingFilter
{
public:
    GPUImageGetTensors() { useProgramCache = true; }
    void init() override;
};

/** The separable binomial blur of a tensor image (7 taps "blurSpread" texels apart per
    pass), the two-pass render repeated setPasses times (0 and 1 render once, capped). */
class GPUImageBlurTensors : public GPUImageTwoPassTextureSamplingFilter
{
public:
    GPUImageBlurTensors() { useProgramCache = true; }

    /** Both passes, then spread 1.0. */
    void init() override;

    /** Stores a finite spread and uploads it into both programs (refuses, reported,
        any other). */
    virtual void setBlurSpread (float spread);
    virtual void setPasses (int passes);

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    float getBlurSpread() const noexcept { return blurSpread; }
    int getPasses() const noexcept { return passes; }

protected:
    void sendDirectUniforms() override;
    void sendSecondDirectUniforms() override;

    GLint firstSpreadUniform = -1, secondSpreadUniform = -1;
    int passes = 1;
    float blurSpread = 1.0f;
};

/** The direction map of a tensor image. */
class GPUImageGetTensorsAngle : public GPUImageTextureSamplingFilter
{
public:
    void init() override;
};

//==============================================================================
/** What the three smoothing filters share: the compiled walk, the tensor image on
    texture unit 4 (uploaded at each render, deleted after it), the pass count. */
class GPUImageTensorFlowFilter : public GPUImageMultiPassTextureSamplingFilter
{
public:
    static constexpr int maxFlowLength = 64;
    static constexpr float maxDocScale = 64.0f;

    /** The program text: HARD_CODED_LENGTH as the bounded integer length, DOC_SCALE as the
        bounded scale with two decimals. */
    static juce::String programText (const char* source, float length, float docScale);

    /** Passes per frame, kept in 1..maxRepeatedRenders. */
    void setPassCount (int passes) override;

    /** Where the input lies in the picture the walk runs over and the tensor image on the
        map made for it (unless set: the input is the picture, the tensor image the map).
        Kept across inits. */
    void setPicturePlacement (const GPUPicturePlacement& newPlacement) { placement = newPlacement; }

    bool isReady() const override;

    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    int getLength() const noexcept { return length; }
    float getDocScale() const noexcept { return docScale; }
    const juce::String& getFragmentText() const noexcept { return fragmentText; }

protected:
    /** Refuses non-finite values (not ready), else builds the text and the program with
        the passes and looks up "tensorImageTexture". */
    bool initFlow (const char* source, const SxImageRgbaBytes* tensorImage, float length, float docScale, int passes);

    /** Binds the tensor image (uploaded on pass 0) on unit 4 and sends the placement. */
    void preparePass (int pass) override;

    /** The image the walk reads (the stored pointer, or the edge-aware copy). */
    virtual const SxImageRgbaBytes* getTensorImage() const { return tensorImage; }

    const SxImageRgbaBytes* tensorImage = nullptr;
    GPUSourceImageBinding tensor;
    GLint tensorUniform = -1;
    GPUPicturePlacement placement;
    int length = 1;
    float docScale = 1.0f;
    juce::String fragmentText;
};

/** Every channel averaged along the walk. The tensor image is not owned: it must live
    until the last render. The pass count is set with setPassCount. */
class GPUImageAnisotropicSmooth : public GPUImageTensorFlowFilter
{
public:
    GPUImageAnisotropicSmooth()
    {
        useProgramCache = true;
        compareCachedSource = true;
    }

    virtual bool initWithTensorImage (const SxImageRgbaBytes* tensorImage, float length, float docScale);
};

/** The luminance averaged along the walk, the chroma kept. The tensor image is not owned. */
class GPUImageEdgeFlow : public GPUImageTensorFlowFilter
{
public:
    GPUImageEdgeFlow()
    {
        useProgramCache = true;
        compareCachedSource = true;
    }

    virtual bool initWithTensorImage (const SxImageRgbaBytes* tensorImage, float length, int passes, float docScale);
};

/** Edge flow whose steps are tensor-image texels and give way across the edges of an
    edge map ("SIGMA" the grey difference that weighs e^-1/2, at least 0.001). Keeps its
    own copies of the tensor image and of the edge map (as grey pixels); one pass. */
class GPUImageEdgeFlowEdgeAware : public GPUImageTensorFlowFilter
{
public:
    virtual bool initWithTensorImage (const SxImageRgbaBytes* tensorImage, const SxImageAlphaByte* edgeMap, float length, float sigma, float docScale);

    bool isReady() const override;
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    float getSigma() const noexcept { return sigma; }

protected:
    void preparePass (int pass) override;
    const SxImageRgbaBytes* getTensorImage() const override { return tensorCopy.get(); }

    std::unique_ptr<SxImageRgbaBytes> tensorCopy, edgeImage;
    GPUSourceImageBinding edges;
    GLint edgeMapUniform = -1, sigmaUniform = -1;
    float sigma = 1.0f;
};
