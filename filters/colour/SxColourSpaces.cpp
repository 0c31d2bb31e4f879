/*
 * Converts single colours between RGB, with channels nominally 0..1, and other colour models in
 * single precision, with the matrix sums done in double. The luma and chroma models need one
 * matrix each way, and HSV and HSL share the hexcone helpers. Lab, Luv, LCh and CAT02 go through
 * XYZ, which is built on linear light, so the sRGB curve is undone first or applied last. Inputs
 * are passed by value, so a caller may use the same variables for input and output. Results above
 * 1 are not cut off. The only shared state is the table of linear levels, built on first use.
 */
#include "filters/colour/SxColourSpaces.h"

#include "core/image/SxImageRgbaFloat.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
/** One row of a 3 x 3 matrix applied in double and rounded to float. */
inline float combine (double k0, float v0, double k1, float v1, double k2, float v2) noexcept
{
    return (float) (k0 * (double) v0 + k1 * (double) v1 + k2 * (double) v2);
}

/** H - floor (H / 360) x 360 in single precision. */
inline float wrapHue (float H) noexcept
{
    // floor, unlike truncation, also lifts negative hues: -30 gives -30 + 360 = 330. An infinite
    // hue becomes NaN.
    return H - std::floor (H / 360.0f) * 360.0f;
}

/** The hexcone sector (0..5) of H' = hue / 60, or -1 for a hue that is not a number.
        A hue a hair below 0 wraps to 360 in single precision; that is the start of
        sector 0 again, not a seventh sector.
    */
inline int hueSector (float hp) noexcept
{
    // The negated test also catches NaN, whose cast to int would be undefined.
    if (! (hp >= 0.0f && hp <= 6.0f))
        return -1;

    const int k = (int) hp;
    return k == 6 ? 0 : k;
}

/** The three channels of a hexcone sector from C, X and m. */
inline void sectorToRgb (float& R, float& G, float& B, int k, float C, float X, float m) noexcept
{
    switch (k)
    {
        case 0:
            R = C + m;
            G = X + m;
            B = m;
            break;
        case 1:
            R = X + m;
            G = C + m;
            B = m;
            break;
        case 2:
            R = m;
            G = C + m;
            B = X + m;
            break;
        case 3:
            R = m;
            G = X + m;
            B = C + m;
            break;
        case 4:
            R = X + m;
            G = m;
            B = C + m;
            break;
        case 5:
            R = C + m;
            G = m;
            B = X + m;
            break;
        // Sector -1, the answer for a NaN hue, gives black, so the NaN does not reach the
        // channels.
        default:
            R = 0.0f;
            G = 0.0f;
            B = 0.0f;
            break;
    }
}

/** max, min and the hue shared by HSV and HSL; returns C = max - min. */
inline float hueOf (float& H, float& maximum, float& minimum, float R, float G, float B) noexcept
{
    const float maxRG = R >= G ? R : G;
    const float minRG = R <= G ? R : G;
    maximum = maxRG >= B ? maxRG : B;
    minimum = minRG <= B ? minRG : B;
    const float C = maximum - minimum;

    // A grey has no hue and would divide by zero below; the negated test sends a NaN difference
    // here too.
    if (! (C > 0.0f))
    {
        H = 0.0f;
        return C;
    }

    float hp;

    // The red sectors lie on both sides of hue 0, so 6 is added when blue exceeds green: 1, 0, 0.5
    // gives -0.5 + 6 = 5.5, hue 330.
    if (maximum == R)
        hp = (G - B) / C + (B > G ? 6.0f : 0.0f);
    else if (maximum == G)
        hp = 2.0f + (B - R) / C;
    else
        hp = 4.0f + (R - G) / C;

    H = 60.0f * hp;
    return C;
}

// The reference white, whose Y is 1. xyzToLab divides by these values and labToXyz multiplies by
// them, so both directions must use the same pair.
constexpr double whiteX = 0.950456, whiteZ = 1.088754;
constexpr double labEpsilon = 0.008856451679035631; // (6/29)^3
constexpr double labDelta = 0.20689655172413793; // 6/29

inline float labForward (float t) noexcept
{
    // The cube root and the line below meet at this threshold, where both give 6/29. Negative t
    // takes the line, as pow would give NaN for it.
    if ((double) t >= labEpsilon)
        return std::pow (t, 0.33333334f);

    return (float) (7.787037037037037 * (double) t + 0.13793103448275862);
}

inline float labInverse (float t) noexcept
{
    // Tests the output side of the same joint, 6/29. The line below undoes the one in labForward:
    // 0.1284 is 1 / 7.787, and 0.1379 is the same offset.
    if ((double) t >= labDelta)
        return t * t * t;

    return (float) (((double) t - 0.13793103448275862) * 0.12841854934601665);
}

constexpr double degrees = 0.017453292519943295;
} // namespace

//==============================================================================
void rgbToYuv (float& Y, float& U, float& V, float R, float G, float B) noexcept
{
    // The Y weights add up to 1 and the weights of U and of V to 0, so a grey keeps its level and
    // has no chroma. A changed weight needs matching changes in yuvToRgb.
    Y = combine (0.299, R, 0.587, G, 0.114, B);
    U = combine (-0.147, R, -0.289, G, 0.436, B);
    V = combine (0.615, R, -0.515, G, -0.1, B);
}

void yuvToRgb (float& R, float& G, float& B, float Y, float U, float V) noexcept
{
    R = combine (1.0, Y, -0.00003945707070708279, U, 1.139827967171717, V);
    G = combine (1.0, Y, -0.39461016414141414, U, -0.5805003156565657, V);
    B = combine (1.0, Y, 2.0319996843434343, U, -0.0004813762626262513, V);
}

void rgbToYcbcr (float& Y, float& Cb, float& Cr, float R, float G, float B) noexcept
{
    // Takes channels in 0..1 but gives values on the byte scale. The Y weights add up to 219, so
    // black is 16 and white 219 + 16 = 235, while greys have Cb and Cr at 128.
    Y = (float) (65.481 * R + 128.553 * G + 24.966 * B + 16.0);
    Cb = (float) (-37.797 * R - 74.203 * G + 112.0 * B + 128.0);
    Cr = (float) (112.0 * R - 93.786 * G - 18.214 * B + 128.0);
}

void ycbcrToRgb (float& R, float& G, float& B, float Y, float Cb, float Cr) noexcept
{
    // The offsets must come off before the matrix. The luma factor is 1 / 219, so Y = 235 with Cb
    // and Cr at 128 gives back white, 1, 1, 1.
    const float y = Y - 16.0f, cb = Cb - 128.0f, cr = Cr - 128.0f;
    const double luma = (double) y * 0.004566210045662101;
    R = (float) (luma + 1.1808799897946416e-9 * cb + 0.006258928969943936 * cr);
    G = (float) (luma - 0.0015363236860449021 * cb - 0.003188110949655707 * cr);
    B = (float) (luma + 0.007910716233554741 * cb + 1.1977497040190077e-8 * cr);
}

void rgbToYpbpr (float& Y, float& Pb, float& Pr, float R, float G, float B) noexcept
{
    Y = combine (0.299, R, 0.587, G, 0.114, B);
    Pb = combine (-0.1687367, R, -0.331264, G, 0.5, B);
    Pr = combine (0.5, R, -0.418688, G, -0.081312, B);
}

void ypbprToRgb (float& R, float& G, float& B, float Y, float Pb, float Pr) noexcept
{
    R = combine (0.9999999999991468, Y, -0.0000012188941887145875, Pb, 1.401999588656144, Pr);
    G = combine (0.9999997591050251, Y, -0.34413567816504304, Pb, -0.7141364933164679, Pr);
    B = combine (1.0000012404000462, Y, 1.772000066072304, Pb, 0.0000021453384174593273, Pr);
}

void rgbToJpegYcbcr (float& Y, float& Cb, float& Cr, float R, float G, float B) noexcept
{
    rgbToYpbpr (Y, Cb, Cr, R, G, B);
    // Moves the chroma from -0.5..0.5 to 0..1, so that a grey sits at 0.5; jpegYcbcrToRgb takes
    // the same offset off first.
    Cb += 0.5f;
    Cr += 0.5f;
}

void jpegYcbcrToRgb (float& R, float& G, float& B, float Y, float Cb, float Cr) noexcept
{
    ypbprToRgb (R, G, B, Y, Cb - 0.5f, Cr - 0.5f);
}

void rgbToYdbdr (float& Y, float& Db, float& Dr, float R, float G, float B) noexcept
{
    Y = combine (0.299, R, 0.587, G, 0.114, B);
    // For channels in 0..1, Db and Dr run from -1.333 to 1.333, not to 0.5 as Pb and Pr do.
    Db = combine (-0.45, R, -0.883, G, 1.333, B);
    Dr = combine (-1.333, R, 1.116, G, 0.217, B);
}

void ydbdrToRgb (float& R, float& G, float& B, float Y, float Db, float Dr) noexcept
{
    R = combine (1.0, Y, 0.000092303716147657, Db, -0.5259126306618653, Dr);
    G = combine (1.0, Y, -0.12913289889050927, Db, 0.26789932820759876, Dr);
    B = combine (1.0, Y, 0.6646790599789548, Db, -0.000079202543533108, Dr);
}

void rgbToYiq (float& Y, float& I, float& Q, float R, float G, float B) noexcept
{
    Y = combine (0.299, R, 0.587, G, 0.114, B);
    I = combine (0.595716, R, -0.274453, G, -0.321263, B);
    Q = combine (0.211456, R, -0.522591, G, 0.311135, B);
}

void yiqToRgb (float& R, float& G, float& B, float Y, float I, float Q) noexcept
{
    R = combine (1.0, Y, 0.9562957197589482, I, 0.6210244164652611, Q);
    G = combine (1.0, Y, -0.27212209931851045, I, -0.647380596825695, Q);
    B = combine (1.0, Y, -1.1069890167364902, I, 1.7046149983646481, Q);
}

//==============================================================================
void rgbToHsv (float& H, float& S, float& V, float R, float G, float B) noexcept
{
    float maximum, minimum;
    const float C = hueOf (H, maximum, minimum, R, G, B);
    V = maximum;
    // The test keeps black, where C and maximum are both 0, from dividing 0 by 0.
    S = C > 0.0f ? C / maximum : 0.0f;
}

void hsvToRgb (float& R, float& G, float& B, float H, float S, float V) noexcept
{
    const float hp = wrapHue (H) / 60.0f;
    const int k = hueSector (hp);
    const float C = S * V;
    const float m = V - C;
    // X is the middle channel before m is added; it rises and falls over each pair of sectors. H =
    // 90 with S = V = 1 gives hp = 1.5 and X = 0.5, so 0.5, 1, 0.
    const float X = C * (1.0f - std::abs (hp - 2.0f * std::floor (hp / 2.0f) - 1.0f));
    sectorToRgb (R, G, B, k, C, X, m);
}

void rgbToHsl (float& H, float& S, float& L, float R, float G, float B) noexcept
{
    float maximum, minimum;
    const float C = hueOf (H, maximum, minimum, R, G, B);
    L = (minimum + maximum) * 0.5f;

    // With channels in 0..1 neither divisor can be 0 here, since L = 0 and L = 1 mean a grey, for
    // which C is 0. 1, 0.5, 0.5 gives C = 0.5, L = 0.75 and S = 0.5 / 0.5 = 1.
    if (! (C > 0.0f))
        S = 0.0f;
    else
        S = L <= 0.5f ? C / (2.0f * L) : C / (2.0f - 2.0f * L);
}

void hslToRgb (float& R, float& G, float& B, float H, float S, float L) noexcept
{
    const float hp = wrapHue (H) / 60.0f;
    const int k = hueSector (hp);
    // The inverse of the saturation rule in rgbToHsl: L = 0.75 and S = 1 give C = 0.5, then m =
    // 0.75 - 0.25 = 0.5, so hue 0 becomes 1, 0.5, 0.5.
    const float C = (L <= 0.5f ? 2.0f * L : 2.0f - 2.0f * L) * S;
    const auto m = (float) ((double) L - 0.5 * (double) C);
    const float X = C * (1.0f - std::abs (hp - 2.0f * std::floor (hp / 2.0f) - 1.0f));
    sectorToRgb (R, G, B, k, C, X, m);
}

void rgbToHsi (float& H, float& S, float& I, float R, float G, float B) noexcept
{
    I = (R + G + B) / 3.0f;

    // Black would divide by zero in the saturation; the negated test treats a NaN intensity the
    // same way.
    if (! (I > 0.0f))
    {
        H = 0.0f;
        S = 0.0f;
        return;
    }

    S = 1.0f - std::min ({ R, G, B }) / I;
    // The hue is the angle of the colour around the grey axis. atan2 gives -180..180 degrees, so
    // the lower half is moved up: pure blue gives -120, stored as 240.
    const double h = std::atan2 (0.866025403784439 * (double) (G - B), 0.5 * (double) (2.0f * R - G - B)) * 57.29577951308232;
    H = (float) (h < 0.0 ? h + 360.0 : h);
}

void hsiToRgb (float& R, float& G, float& B, float H, float S, float I) noexcept
{
    float h = wrapHue (H);
    const float m = (1.0f - S) * I;
    const float T = 3.0f * I;

    const auto ramp = [S, I] (float hue)
    {
        // The hue passed in lies within 0..120, so the divisor is the cosine of at most 60 degrees
        // either way and never falls below about 0.5.
        const double q = std::cos ((double) hue * degrees) / std::cos ((60.0 - (double) hue) * degrees);
        return (float) ((double) I * (1.0 + (double) S * q));
    };

    if (h < 120.0f)
    {
        B = m;
        R = ramp (h);
        // The last channel is what remains of the sum 3 x I, so it must be computed after the
        // other two. The same order holds in the branches below. H = 240, S = 1, I = 1/3 gives G =
        // 0, B = 1 and R = 0.
        G = T - R - B;
    }
    else if (h < 240.0f)
    {
        h -= 120.0f;
        R = m;
        G = ramp (h);
        B = T - R - G;
    }
    else
    {
        h -= 240.0f;
        G = m;
        B = ramp (h);
        R = T - G - B;
    }
}

//==============================================================================
float linearToSrgb (float t) noexcept
{
    // The straight part near black also takes negative values, for which pow would give NaN. Its
    // end, 0.00313 x 12.92 = 0.04045, is the threshold of srgbToLinearRule, so the two functions
    // switch at the same colour.
    if ((double) t <= 0.0031306684425005883)
        return (float) (12.92 * (double) t);

    return (float) (1.055 * (double) std::pow (t, 0.41666666f) - 0.055);
}

namespace
{
float srgbToLinearRule (float t) noexcept
{
    const double v = t;
    return (float) (v <= 0.0404482362771076 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4));
}

} // namespace

const std::array<float, 256>& linearOfLevels() noexcept
{
    // A function-local static is initialised once, even when several threads arrive together, and
    // lives until the program ends, so the returned reference stays valid.
    static const std::array<float, 256> table = []
    {
        std::array<float, 256> t {};

        for (int k = 0; k < 256; ++k)
            t[(size_t) k] = srgbToLinearRule ((float) k / 255.0f);

        return t;
    }();

    return table;
}

float srgbToLinear (float t) noexcept
{
    // A channel level k / 255 takes its float from the table (the same value); any
    // other value is computed.
    if (t >= 0.0f && t <= 1.0f)
    {
        // The range test above keeps NaN and large values away from this cast and holds k within
        // 0..255, the bounds of the table.
        const int k = (int) (t * 255.0f + 0.5f);

        // Only an exact level may use the table: t = 0.5 gives k = 128, but 128 / 255 is 0.50196,
        // so it is computed instead.
        if ((float) k / 255.0f == t)
            return linearOfLevels()[(size_t) k];
    }

    return srgbToLinearRule (t);
}

void rgbToXyz (float& X, float& Y, float& Z, float R, float G, float B) noexcept
{
    // The matrix holds only for linear light, so the sRGB curve must be undone before it is
    // applied.
    const float r = srgbToLinear (R), g = srgbToLinear (G), b = srgbToLinear (B);
    X = combine (0.41239558896741424, r, 0.3575834307637148, g, 0.18049264738170157, b);
    Y = combine (0.21258623078559555, r, 0.7151703037034108, g, 0.07220049864333623, b);
    Z = combine (0.019297215491746945, r, 0.11918386458084854, g, 0.9504971251315798, b);
}

void xyzToLinearRgb (float& r, float& g, float& b, float X, float Y, float Z) noexcept
{
    r = combine (3.2406, X, -1.5372, Y, -0.4986, Z);
    g = combine (-0.9689, X, 1.8758, Y, 0.0415, Z);
    b = combine (0.0557, X, -0.204, Y, 1.057, Z);
    // Colours outside the RGB gamut give negative channels. Adding the same amount to all three
    // brings the lowest to 0 and keeps their differences, but makes the colour lighter: X = 0, Y =
    // 1, Z = 0 gives -1.537, 1.876, -0.204, then 0, 3.413, 1.333. Such a colour does not survive a
    // round trip.
    const float smallest = std::min ({ r, g, b });

    if (smallest < 0.0f)
    {
        r -= smallest;
        g -= smallest;
        b -= smallest;
    }
}

void xyzToRgb (float& R, float& G, float& B, float X, float Y, float Z) noexcept
{
    float r, g, b;
    xyzToLinearRgb (r, g, b, X, Y, Z);
    R = linearToSrgb (r);
    G = linearToSrgb (g);
    B = linearToSrgb (b);
}

void xyzToLab (float& L, float& a, float& b, float X, float Y, float Z) noexcept
{
    const float fx = labForward ((float) ((double) X / whiteX));
    const float fy = labForward (Y);
    const float fz = labForward ((float) ((double) Z / whiteZ));
    // White has fy = 1 and so L = 100; black has fy = 4/29, and 116 x 4/29 - 16 = 0.
    L = 116.0f * fy - 16.0f;
    a = 500.0f * (fx - fy);
    b = 200.0f * (fy - fz);
}

void labToXyz (float& X, float& Y, float& Z, float L, float a, float b) noexcept
{
    // fy comes first because both other terms are offsets from it. L = 50 gives fy = 66 / 116 =
    // 0.569 and Y = 0.569 cubed, about 0.184.
    const float fy = (L + 16.0f) / 116.0f;
    const float fx = a / 500.0f + fy;
    const float fz = fy - b / 200.0f;
    X = (float) (whiteX * (double) labInverse (fx));
    Y = labInverse (fy);
    Z = (float) (whiteZ * (double) labInverse (fz));
}

void xyzToLuv (float& L, float& u, float& v, float X, float Y, float Z) noexcept
{
    const float d = X + 15.0f * Y + 3.0f * Z;
    float up = 0.0f, vp = 0.0f;

    // Black has d = 0 and no chromaticity. The zeros kept here do no harm, because u and v are
    // multiplied by L, which is then about 0.
    if (d > 0.0f)
    {
        up = 4.0f * X / d;
        vp = 9.0f * Y / d;
    }

    L = 116.0f * labForward (Y) - 16.0f;
    // The two constants are the chromaticity of the reference white, 4X / d and 9Y / d with d =
    // 19.2167, so colours of that chromaticity get u and v near 0.
    u = (float) (13.0 * (double) L * ((double) up - 0.19783940212891712));
    v = (float) (13.0 * (double) L * ((double) vp - 0.46834220078579497));
}

void luvToXyz (float& X, float& Y, float& Z, float L, float u, float v) noexcept
{
    Y = labInverse ((L + 16.0f) / 116.0f);

    // At L = 0 the division is skipped; Y is then about 0 and scales X and Z below down to about 0
    // as well.
    if (L != 0.0f)
    {
        u /= L;
        v /= L;
    }

    const auto up = (float) ((double) u / 13.0 + 0.19783940212891712);
    const auto vp = (float) ((double) v / 13.0 + 0.46834220078579497);
    X = 9.0f * up / (4.0f * vp) * Y;
    Z = ((3.0f - 0.75f * up) / vp - 5.0f) * Y;
}

void xyzToLch (float& L, float& C, float& H, float X, float Y, float Z) noexcept
{
    float a, b;
    xyzToLab (L, a, b, X, Y, Z);
    C = std::sqrt (a * a + b * b);
    // Turns the a, b plane into an angle in 0..360: a = 0, b = -10 gives C = 10 and -90 degrees,
    // stored as 270. With a and b both +0 the hue is 0.
    const double h = std::atan2 ((double) b, (double) a) * 180.0 / 3.141592653589793;
    H = (float) (h < 0.0 ? h + 360.0 : h);
}

void lchToXyz (float& X, float& Y, float& Z, float L, float C, float H) noexcept
{
    // The hue needs no wrapping, since sine and cosine repeat every turn: -90 and 270 give the
    // same a and b.
    const double h = (double) H * degrees;
    labToXyz (X, Y, Z, L, (float) ((double) C * std::cos (h)), (float) ((double) C * std::sin (h)));
}

void xyzToCat02Lms (float& L, float& M, float& S, float X, float Y, float Z) noexcept
{
    // Each row adds up to 1, so X = Y = Z = 1 gives L = M = S = 1. cat02LmsToXyz holds the inverse
    // matrix and has to change with this one.
    L = combine (0.7328, X, 0.4296, Y, -0.1624, Z);
    M = combine (-0.7036, X, 1.6975, Y, 0.0061, Z);
    S = combine (0.003, X, 0.0136, Y, 0.9834, Z);
}

void cat02LmsToXyz (float& X, float& Y, float& Z, float L, float M, float S) noexcept
{
    X = combine (1.096123820835514, L, -0.278869000218287, M, 0.182745179382773, S);
    Y = combine (0.454369041975359, L, 0.473533154307412, M, 0.072097803717229, S);
    Z = combine (-0.009627608738429, L, -0.005698031216113, M, 1.015325639954543, S);
}

//==============================================================================
namespace
{
using Conversion = void (*) (float&, float&, float&, float, float, float) noexcept;

/** second (first (input)): the conversions that pass through XYZ. */
template <Conversion first, Conversion second>
inline void throughXyz (float& o0, float& o1, float& o2, float i0, float i1, float i2) noexcept
{
    // Local variables keep the intermediate XYZ apart from the outputs, so second reads a complete
    // result of first.
    float X, Y, Z;
    first (X, Y, Z, i0, i1, i2);
    second (o0, o1, o2, X, Y, Z);
}
} // namespace

void rgbToLab (float& L, float& a, float& b, float R, float G, float B) noexcept { throughXyz<rgbToXyz, xyzToLab> (L, a, b, R, G, B); }
// The conversions back to RGB below all end in xyzToRgb, so colours outside the gamut are lifted
// there until no channel is negative, and channels above 1 are left for the caller to limit.
void labToRgb (float& R, float& G, float& B, float L, float a, float b) noexcept { throughXyz<labToXyz, xyzToRgb> (R, G, B, L, a, b); }
void rgbToLuv (float& L, float& u, float& v, float R, float G, float B) noexcept { throughXyz<rgbToXyz, xyzToLuv> (L, u, v, R, G, B); }
void luvToRgb (float& R, float& G, float& B, float L, float u, float v) noexcept { throughXyz<luvToXyz, xyzToRgb> (R, G, B, L, u, v); }
void rgbToLch (float& L, float& C, float& H, float R, float G, float B) noexcept { throughXyz<rgbToXyz, xyzToLch> (L, C, H, R, G, B); }
void lchToRgb (float& R, float& G, float& B, float L, float C, float H) noexcept { throughXyz<lchToXyz, xyzToRgb> (R, G, B, L, C, H); }
void rgbToCat02Lms (float& L, float& M, float& S, float R, float G, float B) noexcept { throughXyz<rgbToXyz, xyzToCat02Lms> (L, M, S, R, G, B); }
void cat02LmsToRgb (float& R, float& G, float& B, float L, float M, float S) noexcept { throughXyz<cat02LmsToXyz, xyzToRgb> (R, G, B, L, M, S); }

void pixelToLab (uint32_t pixel, SxRgbaFloatPixel& colour) noexcept
{
    // Dividing by 255.0f forms exactly the levels srgbToLinear looks for, so each channel comes
    // from the table and needs no pow. The lowest byte, alpha, is not read.
    const float R = (float) ((pixel >> 8) & 255u) / 255.0f;
    const float G = (float) ((pixel >> 16) & 255u) / 255.0f;
    const float B = (float) (pixel >> 24) / 255.0f;
    // Only c[1] to c[3] are written; c[0] keeps what the caller put there.
    rgbToLab (colour.c[1], colour.c[2], colour.c[3], R, G, B);
}
