// A crease, fold or crumple effect's settings as they arrive in presets and undo states: a
// property set, given as plist XML text (the selector byte's low six bits 0) or in its byte
// form (any other), loaded with loadFromPropertySet against a small picture. A selector with
// its top bit set loads the fold effect, whose grid counts are outside input too; with only
// bit 6 set, the crumple effect, whose crumple scale sets the size of its network's grid.
// Counts, numbers, names and nested crease and light records are all outside input: loading
// must stay bounded and keep the two crease lists equal, and whatever loads must render, save
// and load again.

#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/crease/AutoFoldEffect.h"
#include "effects/crease/CreaseEffect.h"
#include "effects/crease/CrumpleEffect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
/** The application's part: the picture the creases are measured against. */
class FuzzHost : public LayerCallback
{
public:
    SxImageRgbaBytes* getSourceImage() override { return &picture; }
    SxImageRgbaBytes* getOriginalImage() override { return nullptr; }
    void repaintDocument() override {}
    void saveUndoState() override {}
    void setCurrentTool (SxTool*) override {}

    SxImageRgbaBytes picture { 48, 36 };
};

void renderOnce (CreaseEffect& effect, SxImageRgbaBytes& picture)
{
    LayerRenderContext ctx;
    ctx.compositeImage = &picture;
    ctx.baseImage = &picture;
    ctx.area = { 0.0f, 0.0f, (float) (picture.width - 1), (float) (picture.height - 1) };
    effect.markChanged (true);

    if (effect.getRenderedImage (ctx) == nullptr)
        __builtin_trap(); // nothing cancels this render
}

enum class EffectKind
{
    crease,
    fold,
    crumple
};

std::unique_ptr<CreaseEffect> makeEffect (EffectKind kind)
{
    if (kind == EffectKind::fold)
        return std::make_unique<AutoFoldEffect>();

    if (kind == EffectKind::crumple)
        return std::make_unique<CrumpleEffect>();

    return std::make_unique<CreaseEffect>();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;

    SxPropertySet set;

    const auto kind = (data[0] & 0x80) != 0 ? EffectKind::fold : ((data[0] & 0x40) != 0 ? EffectKind::crumple : EffectKind::crease);

    if ((data[0] & 0x3f) == 0)
    {
        const auto xml = parsePropertySetXml (juce::String::fromUTF8 ((const char*) data + 1, (int) size - 1));

        if (xml == nullptr || ! set.restoreFromPlistXml (*xml))
            return 0;
    }
    else
    {
        juce::MemoryInputStream in (data + 1, size - 1, false);

        if (! set.readFromStream (in))
            return 0;
    }

    static FuzzHost host;
    host.picture.fill (0xff8040c0u);
    auto made = makeEffect (kind);
    auto& effect = *made;
    effect.setLayerCallback (&host);
    effect.loadFromPropertySet (set, nullptr);

    if (effect.manualSegments.size() != effect.manualSegmentData.size()
        || effect.manualSegments.size() > (size_t) CreaseEffect::maxStoredCreases
        || effect.shading->lights.size() > SxShading::maxLights)
        __builtin_trap();

    if (const auto* folds = dynamic_cast<const AutoFoldEffect*> (&effect))
        if (! (folds->columns >= 0.0f && folds->columns <= AutoFoldEffect::maxFoldCount
               && folds->rows >= 0.0f && folds->rows <= AutoFoldEffect::maxFoldCount))
            __builtin_trap();

    if (const auto* crumple = dynamic_cast<const CrumpleEffect*> (&effect))
        if (! (crumple->crumpleScale >= 0.0f && crumple->crumpleScale <= CrumpleEffect::maxCrumpleScale
               && crumple->depth >= 0.0f && crumple->depth <= 1.0f && crumple->crinkle >= 0.0f && crumple->crinkle <= 1.0f))
            __builtin_trap();

    renderOnce (effect, host.picture);

    SxPropertySet saved;
    effect.saveToPropertySet (saved, nullptr);
    auto remade = makeEffect (kind);
    auto& reloaded = *remade;
    reloaded.setLayerCallback (&host);
    reloaded.loadFromPropertySet (saved, nullptr);

    // A crease near the float limit may round past it on the way back and is dropped then.
    if (reloaded.manualSegments.size() > effect.manualSegments.size()
        || reloaded.manualSegments.size() != reloaded.manualSegmentData.size())
        __builtin_trap();

    renderOnce (reloaded, host.picture);
    return 0;
}
