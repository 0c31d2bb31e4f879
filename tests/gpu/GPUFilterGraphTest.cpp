// The filter graph: target bookkeeping and the driving protocol, the raw-data input, the
// single-pass filter (framebuffers, uniform queue, program cache, read-back, rotation
// tables) and filter groups.

#include "gpu/graph/GPUImageFilterGroup.h"
#include "gpu/graph/ProgramCache.h"
#include "gpu/operations/GPUTiles.h"
#include "gpu/shaders/GPUShaderSources.h"
#include "tests/gpu/GPUTestSupport.h"

#include <memory>

/** A filter class of its own (its cache key is its bare class name) that counts the
    framebuffers it makes. Outside any namespace, as the filter classes are. */
struct GraphTestCountingFilter : GPUImageFilter
{
    // Counts, then lets the base class do the real work, so the filter still gets a framebuffer
    // and can render. The count shows how often a change of size led to a new one.
    void createFramebuffer (const SxStrokePoint& size) override
    {
        ++framebuffersMade;
        GPUImageFilter::createFramebuffer (size);
    }

    int framebuffersMade = 0;
};

namespace
{
using Log = std::vector<std::string>;
using CountingFilter = GraphTestCountingFilter;

// A second filter type whose users below all set programKey themselves, so its own class name does
// not become a cache key.
struct OtherFilter : GPUImageFilter
{
};

// Hands back a filter that is ready to render and owned by the caller. The tests call
// releaseGlResources on it, or on the group that took it over, before it goes away.
std::unique_ptr<GPUImageFilter> makePassThrough()
{
    auto filter = std::make_unique<GPUImageFilter>();
    filter->initWithFragmentShader (passthroughFragmentShaderSource);
    return filter;
}

/** Writes each texel's R, G, B bytes with alpha from the uniform "alphaValue"; leaves the
    background where the texel is transparent. */
constexpr char alphaFromUniformMain[] =
    "varying highp vec2 textureCoordinate; uniform highp sampler2D inputImageTexture; uniform highp float alphaValue; "
    "void main() { highp vec4 c = swizzleIn(texture2D(inputImageTexture, textureCoordinate)); "
    "if (c.a == 0.0) discard; gl_FragColor = swizzleOut(vec4(c.rgb, alphaValue)); }";
// The snippet has to come first: the main text calls swizzleIn and swizzleOut, and GLSL wants
// functions declared before their use.
constexpr const char* alphaFromUniform = joinedShaderText<swizzleSnippet, alphaFromUniformMain>;
} // namespace

using FilterGraph = GpuTest;

//==============================================================================
TEST_F (FilterGraph, TargetsAreListedOnceToldOnRemovalAndDestroyed)
{
    Log log;
    int destroyed = 0;
    GPUImageOutput source;
    source.init();
    const GLuint texture = source.getOutputTexture();
    ASSERT_NE (texture, 0u);

    // Made with new because removeTarget ends the target's life: the destroyed count is 1 after
    // it. The test must neither delete the pointer nor use it after that call.
    auto* first = new RecordingTarget (log, "a", &destroyed);
    // The index the target hands out when it is added. The source stores it beside the target and
    // repeats it in its messages, hence the "@3" in the log.
    first->nextIndex = 3;
    source.addTarget (first);
    source.addTarget (first); // listed once
    EXPECT_EQ (source.getTargets().size(), 1u);
    EXPECT_EQ (source.getTargetTextureIndices(), std::vector<int> { 3 });
    // The second addTarget left no message either: the target heard of the texture once.
    EXPECT_EQ (log, (Log { "a texture " + std::to_string (texture) + " @3" }));

    log.clear();
    source.removeTarget (first);
    // Before it goes, the target is told a zero size and then texture 0, so it does not hold on to
    // a texture it no longer gets frames for.
    EXPECT_EQ (log, (Log { "a size 0x0 @3", "a texture 0 @3" }));
    EXPECT_TRUE (source.getTargets().empty());
    EXPECT_TRUE (source.getTargetTextureIndices().empty());
    EXPECT_EQ (destroyed, 1);

    // removeAllTargets tells nobody and destroys nobody.
    RecordingTarget b (log, "b"), c (log, "c");
    source.addTarget (&b);
    source.addTarget (&c);
    log.clear();
    source.removeAllTargets();
    EXPECT_TRUE (source.getTargets().empty());
    EXPECT_TRUE (log.empty());

    source.deleteOutputTexture();
    EXPECT_EQ (source.getOutputTexture(), 0u);
    source.deleteOutputTexture(); // nothing left to delete
    EXPECT_EQ (source.getOutputTexture(), 0u);
}

TEST_F (FilterGraph, RawDataInputSendsSizeThenFrameToEachTargetInOrder)
{
    Log log;
    GPUImageRawDataInput input;
    RecordingTarget early (log, "early");
    input.addTarget (&early); // before the first upload: no texture yet
    EXPECT_EQ (early.lastTexture, 0u);

    input.processData();
    // The texture line comes from addTarget above, as the log was not cleared in between.
    // processData adds the size and the frame, even though nothing has been uploaded yet.
    EXPECT_EQ (log, (Log { "early texture 0 @0", "early size 0x0 @0", "early frame" }));

    const uint32_t pixels[2] = { argbBytes (255, 1, 2, 3), argbBytes (255, 4, 5, 6) };
    EXPECT_TRUE (input.setBytes (pixels, gpuSize (2.0f, 1.0f)));
    EXPECT_TRUE (isSameGpuSize (input.getOutputSize(), gpuSize (2.0f, 1.0f)));

    RecordingTarget second (log, "second");
    second.nextIndex = 1;
    input.addTarget (&second);
    // Drops what the upload and the second addTarget wrote, so the log below shows one processData
    // alone.
    log.clear();
    input.processData();
    // A target gets its size and its frame before the next one hears anything, and the second
    // keeps its own index 1.
    EXPECT_EQ (log, (Log { "early size 2x1 @0", "early frame", "second size 2x1 @1", "second frame" }));

    GPUImageRawDataInput empty;
    empty.processData(); // no targets: nothing happens
    // Releasing also empties the target list, without destroying the targets: "early" and "second"
    // are locals.
    input.releaseGlResources();
    EXPECT_EQ (input.getOutputTexture(), 0u);
    EXPECT_TRUE (input.getTargets().empty());
}

//==============================================================================
TEST_F (FilterGraph, PassThroughKeepsEveryByteAndTheRowOrder)
{
    // Unequal sides and random bytes make a flipped picture, swapped sides or a wrong channel
    // order show up as a difference.
    const auto image = makeRandomImage (13, 7, 11);
    auto filter = makePassThrough();
    // The filter is passed twice because it is both the entry of the chain and the end that is
    // read back.
    EXPECT_EQ (renderThrough (image, *filter, *filter), bytesOf (image));
    filter->releaseGlResources();
}

TEST_F (FilterGraph, RotationModesSampleThePointsOfTheRotationTable)
{
    // A 3 x 3 image samples texel centres exactly, so each mode is a permutation.
    SxImageRgbaBytes image (3, 3);

    // Red and green both depend on i, so the nine pixels differ and a wrong permutation cannot
    // pass by chance.
    for (int i = 0; i < 9; ++i)
        image.pixels[i] = argbBytes (255, (uint32_t) (10 * i), (uint32_t) i, 200);

    // The sampled input point of an output point (x, y), written out from the table.
    const auto sampled = [] (int mode, float x, float y) -> std::pair<float, float>
    {
        switch (mode)
        {
            case 1:
                return { 1.0f - y, x };
            case 2:
                return { y, 1.0f - x };
            case 3:
                return { x, 1.0f - y };
            case 4:
                return { 1.0f - x, y };
            case 5:
                return { y, x };
            default:
                return { x, y };
        }
    };

    for (int mode = 0; mode < 6; ++mode)
    {
        auto filter = makePassThrough();
        filter->setInputRotation (mode, 0);
        const auto bytes = renderThrough (image, *filter, *filter);
        // 3 x 3 pixels of 4 bytes. The test has to stop here on a short result, since the memcpy
        // below reads by position without a check.
        ASSERT_EQ (bytes.size(), 36u) << mode;

        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                // Half a texel is added so that the points lie in the middle of a texel. A small
                // rounding error then cannot push the cut to whole numbers into the neighbour.
                const auto [u, v] = sampled (mode, ((float) column + 0.5f) / 3.0f, ((float) row + 0.5f) / 3.0f);
                const uint32_t expected = image.getPixel ((int) (u * 3.0f), (int) (v * 3.0f));
                uint32_t actual = 0;
                std::memcpy (&actual, bytes.data() + (row * 3 + column) * 4, 4);
                EXPECT_EQ (actual, expected) << "mode " << mode << " at " << column << ", " << row;
            }
        }

        filter->releaseGlResources();
    }
}

TEST_F (FilterGraph, ReadBackOfThreeByTwoGivesTwentyFourBytesWithStrideTwelve)
{
    const auto image = makeRandomImage (3, 2, 5);
    auto filter = makePassThrough();
    const GPUContextScope context;
    GPUImageRawDataInput input;
    input.setBytes (image.pixels, gpuSize (3.0f, 2.0f));
    input.addTarget (filter.get());
    input.processData();

    // Starts with a wrong value so that the 12 below must have come from readPixels: 3 pixels of 4
    // bytes.
    int stride = 4;
    const auto* bytes = filter->readPixels (stride);
    ASSERT_NE (bytes, nullptr);
    EXPECT_EQ (stride, 12);
    EXPECT_EQ (std::vector<uint8_t> (bytes, bytes + 24), bytesOf (image));

    // The size is locked until the buffer is given back; the next read reuses the buffer.
    EXPECT_TRUE (filter->isSizeLocked());
    // While the buffer is lent out, a new size is ignored, so the bytes the caller holds still
    // match the filter's size.
    filter->setInputSize (gpuSize (5.0f, 5.0f), 0);
    EXPECT_TRUE (isSameGpuSize (filter->getInputSize(), gpuSize (3.0f, 2.0f)));
    filter->freeReadBuffer();
    EXPECT_FALSE (filter->isSizeLocked());
    // The same address again: freeReadBuffer ends the loan and the size lock, while the memory
    // stays for the next read.
    EXPECT_EQ (filter->readPixels (stride), bytes);
    filter->freeReadBuffer();

    // Into an image: the exact size, a wider one (top-left corner), a smaller one refused.
    SxImageRgbaBytes same (3, 2), wider (5, 4), smaller (3, 1);
    // A pattern that makes an untouched image recognisable after the refusal.
    smaller.fill (0x12345678u);
    EXPECT_TRUE (filter->readPixelsInto (same));
    EXPECT_EQ (bytesOf (same), bytesOf (image));
    EXPECT_TRUE (filter->readPixelsInto (wider));
    EXPECT_EQ (wider.getPixel (2, 1), image.getPixel (2, 1));
    // Column 3 lies just right of the 3-wide result and keeps the 0 it had before.
    EXPECT_EQ (wider.getPixel (3, 1), 0u);
    {
        // Catches the failure reported by the refused read, so the test can look at its text.
        GLFailureScope failures;
        EXPECT_FALSE (filter->readPixelsInto (smaller));
        EXPECT_TRUE (failures.getFailureText().contains ("refused"));
    }
    // The first and the last pixel of the small image: the refusal came before anything was
    // written, not halfway through.
    EXPECT_EQ (smaller.getPixel (0, 0), 0x12345678u);
    EXPECT_EQ (smaller.getPixel (2, 0), 0x12345678u);

    input.releaseGlResources();
    filter->releaseGlResources();
}

TEST_F (FilterGraph, OneFramebufferPerSizeAndNoDrawWithoutOne)
{
    CountingFilter filter;
    filter.initWithFragmentShader (passthroughFragmentShaderSource);

    filter.setInputSize (gpuSize (4.0f, 3.0f), 0);
    filter.setInputSize (gpuSize (4.0f, 3.0f), 0);
    // The size type is a stroke point and has further fields. A change in one of those is no
    // change of size and must not cost a new framebuffer.
    auto pressureOnly = gpuSize (4.0f, 3.0f);
    pressureOnly.pressure = 0.5f;
    filter.setInputSize (pressureOnly, 0);
    EXPECT_EQ (filter.framebuffersMade, 1);

    // One changed side is enough for a new framebuffer.
    filter.setInputSize (gpuSize (2.0f, 3.0f), 0);
    EXPECT_EQ (filter.framebuffersMade, 2);

    // A zero size has no framebuffer: a frame then draws nothing (and fails nothing).
    GLFailureScope failures;
    // The count stays at 2 below: the zero size drops the old framebuffer without asking
    // createFramebuffer for another.
    filter.setInputSize (gpuZeroSize(), 0);
    EXPECT_EQ (filter.getOutputFramebuffer(), 0u);
    filter.frameReady();
    EXPECT_FALSE (failures.hasFailed());
    EXPECT_EQ (filter.framebuffersMade, 2);
    filter.releaseGlResources();
}

TEST_F (FilterGraph, QueuedUniformsKeepTheLastValueAtTheEndOfTheirQueue)
{
    // The filter is not initialised here: the setters just fill the queue, which can be done
    // before there is a program.
    GPUImageFilter filter;
    filter.setFloatUniform (0.5f, "strength");
    filter.setFloatUniform (0.25f, "other");
    filter.setFloatUniform (0.75f, "strength");
    filter.setIntUniform (3, "strength"); // another kind: another queue
    filter.setPointUniform (gpuSize (1.0f, 2.0f), "point");

    const auto& queue = filter.getUniformQueue();
    // Setting "strength" again took its first entry out and put the new one at the end. So there
    // are two entries and not three, with "other" now in front.
    ASSERT_EQ (queue.floats.size(), 2u);
    EXPECT_EQ (queue.floats[0].first, "other");
    EXPECT_EQ (queue.floats[1].first, "strength");
    EXPECT_EQ (queue.floats[1].second, 0.75f);
    ASSERT_EQ (queue.ints.size(), 1u);
    EXPECT_EQ (queue.points.size(), 1u);
}

TEST_F (FilterGraph, QueuedUniformsAndTheBackgroundColourReachEveryDraw)
{
    SxImageRgbaBytes image (2, 1);
    image.pixels[0] = argbBytes (255, 10, 20, 30);
    image.pixels[1] = 0; // transparent: the program leaves the background there

    GPUImageFilter filter;
    // Were this white to survive the init, the second pixel would come out as 255s in the first
    // rendering. The 0s expected there show that it was reset.
    filter.setBackgroundColour (1.0f, 1.0f, 1.0f, 1.0f); // init resets it
    filter.initWithFragmentShader (alphaFromUniform);
    // Divided by 255 so that the value comes back as exactly byte 64 when it is written to the
    // framebuffer.
    filter.setFloatUniform (64.0f / 255.0f, "alphaValue");

    // A pixel's bytes are alpha, red, green, blue, so the uniform's 64 stands in front of the
    // colours 10, 20, 30.
    EXPECT_EQ (renderThrough (image, filter, filter), (std::vector<uint8_t> { 64, 10, 20, 30, 0, 0, 0, 0 }));

    // The same queue and a background set after init, on a second frame.
    filter.setBackgroundColour (0.2f, 0.4f, 0.6f, 0.8f);
    // The uniform was not set again, yet it still holds for this frame. The background's four
    // values land in the bytes in the order given: 0.2 x 255 = 51, then 102, 153 and 204.
    EXPECT_EQ (renderThrough (image, filter, filter), (std::vector<uint8_t> { 64, 10, 20, 30, 51, 102, 153, 204 }));
    filter.releaseGlResources();
}

//==============================================================================
TEST_F (FilterGraph, TheProgramCacheSharesReplacesAndKeepsProgramsAlive)
{
    const GPUContextScope context;
    auto& cache = ProgramCache::getInstance();

    // A filter's key is its bare class name unless the caller set one.
    CountingFilter first, second;
    // Has to be set before initWithFragmentShader, where the program is looked up or built.
    first.useProgramCache = second.useProgramCache = true;
    first.initWithFragmentShader (passthroughFragmentShaderSource);
    second.initWithFragmentShader (passthroughFragmentShaderSource);
    EXPECT_EQ (first.getProgramKey(), "GraphTestCountingFilter");
    EXPECT_EQ (first.getFilterProgram(), second.getFilterProgram());
    EXPECT_EQ (cache.getProgram ("GraphTestCountingFilter").get(), first.getFilterProgram());

    // Programs are shared: releasing one filter gives up its own hold and leaves the cache entry
    // in place.
    first.releaseGlResources(); // the program stays with the cache and the second filter
    EXPECT_NE (cache.getProgram ("GraphTestCountingFilter"), nullptr);

    OtherFilter keyed;
    keyed.programKey = "my key";
    keyed.useProgramCache = true;
    keyed.initWithFragmentShader (passthroughFragmentShaderSource);
    EXPECT_EQ (keyed.getProgramKey(), "my key");
    EXPECT_NE (cache.getProgram ("my key"), nullptr);

    // With compareCachedSource another fragment text replaces the entry, the same text reuses it.
    OtherFilter same, different;
    // The key is already taken by "keyed" with the pass-through text, so both filters meet an
    // existing entry and the comparison of texts decides between reuse and replacement.
    same.programKey = different.programKey = "my key";
    same.useProgramCache = different.useProgramCache = true;
    same.compareCachedSource = different.compareCachedSource = true;
    same.initWithFragmentShader (passthroughFragmentShaderSource);
    EXPECT_EQ (same.getFilterProgram(), keyed.getFilterProgram());
    different.initWithFragmentShader (alphaFromUniform);
    EXPECT_NE (different.getFilterProgram(), keyed.getFilterProgram());
    EXPECT_EQ (cache.getProgram ("my key").get(), different.getFilterProgram());
    // The text is stored along with the program and has to change with it, or the next comparison
    // would be made against the replaced shader.
    EXPECT_EQ (cache.getFragmentSource ("my key"), juce::String (alphaFromUniform));

    // The replaced program still renders for the filters that hold it.
    const auto image = makeRandomImage (5, 4, 3);
    EXPECT_EQ (renderThrough (image, keyed, keyed), bytesOf (image));

    // The filter "first" is missing here because it was released above. The entries themselves
    // stay in the cache after this test.
    for (auto* filter : std::initializer_list<GPUImageFilter*> { &second, &keyed, &same, &different })
        filter->releaseGlResources();
}

TEST_F (FilterGraph, ProgramCacheLookUpRemovalAndOrder)
{
    const GPUContextScope context;
    auto& cache = ProgramCache::getInstance();
    EXPECT_EQ (cache.getProgram ("never added"), nullptr);
    EXPECT_TRUE (cache.getFragmentSource ("never added").isEmpty());

    // The cache is one shared instance and may hold entries of other tests. The keys are therefore
    // compared with an earlier reading, not with an empty list.
    const auto keysBefore = cache.getKeys();
    cache.removeProgram ("never added"); // a missing key changes nothing
    EXPECT_EQ (cache.getKeys(), keysBefore);

    auto program = std::make_shared<GLProgram> (defaultVertexShaderSource, passthroughFragmentShaderSource);
    cache.addProgram ("order a", program, "fragment a");
    cache.addProgram ("order b", program, "fragment b");
    cache.removeProgram ("order a");
    // Added again after its removal, "order a" goes to the end, behind "order b", and brings its
    // new text along.
    cache.addProgram ("order a", program, "fragment a2");
    const auto keys = cache.getKeys();
    // Both indices below count back from the end, so a shorter list has to stop the test first.
    ASSERT_GE (keys.size(), 2);
    EXPECT_EQ (keys[keys.size() - 2], "order b");
    EXPECT_EQ (keys[keys.size() - 1], "order a");
    EXPECT_EQ (cache.getFragmentSource ("order a"), "fragment a2");

    cache.removeProgram ("order a");
    cache.removeProgram ("order b");
    // The two entries shared this one program. After both removals the local pointer is its last
    // owner, so the cache has kept no hidden reference.
    EXPECT_EQ (program.use_count(), 1);
}

//==============================================================================
TEST_F (FilterGraph, GroupsForwardInputToInitialFiltersAndTargetsToTheTerminal)
{
    Log log;
    GPUImageFilterGroup group;
    EXPECT_EQ (group.getNextTextureIndex(), 0); // no initial filter

    // Without a terminal filter, target and read-back calls do nothing.
    RecordingTarget downstream (log, "down");
    // With no terminal filter to pass it to, the target is dropped. It is not remembered either,
    // and is added once more further down.
    group.addTarget (&downstream);
    EXPECT_TRUE (log.empty());
    int stride = 4;
    EXPECT_EQ (group.readPixels (stride), nullptr);

    // The group's members have to be GPUImageOutput objects, while the log is written by a
    // RecordingTarget. This stage is the first and passes the calls it receives on to the second.
    struct RecordingStage : GPUImageOutput
    {
        RecordingStage (Log& l, std::string n)
            : target (l, std::move (n)) {}
        void frameReady() override { target.frameReady(); }
        void setInputSize (const SxStrokePoint& s, int i) override { target.setInputSize (s, i); }
        int getNextTextureIndex() override { return target.getNextTextureIndex(); }
        RecordingTarget target;
    };

    auto first = std::make_unique<RecordingStage> (log, "first");
    auto second = std::make_unique<RecordingStage> (log, "second");
    first->target.nextIndex = 7;
    // These lists hold plain pointers and own nothing. They must be filled before addFilter,
    // because the moves there leave first and second empty.
    group.initialFilters = { first.get(), second.get() };
    group.inputFilterToIgnore = second.get();
    group.terminalFilter = second.get();
    group.addFilter (std::move (first));
    group.addFilter (std::move (second));

    // The answer is that of the first initial filter, not the group's own 0 from the start of the
    // test.
    EXPECT_EQ (group.getNextTextureIndex(), 7);
    group.setInputSize (gpuSize (4.0f, 2.0f), 0);
    group.frameReady();
    // The ignored filter still hears of the size. It is left out just when the frame comes.
    EXPECT_EQ (log, (Log { "first size 4x2 @0", "second size 4x2 @0", "first frame" }));

    // Targets are added to the terminal filter.
    group.addTarget (&downstream);
    EXPECT_EQ (group.filterAtIndex (1)->getTargets().size(), 1u);
    group.removeAllTargets();
    EXPECT_TRUE (group.filterAtIndex (1)->getTargets().empty());

    // Release destroys every member and forgets the terminal filter.
    group.releaseGlResources();
    EXPECT_EQ (group.getNumFilters(), 0);
    EXPECT_TRUE (group.getInitialFilters().empty());
    EXPECT_EQ (group.getTerminalFilter(), nullptr);
    EXPECT_EQ (group.getInputFilterToIgnore(), nullptr);
    EXPECT_EQ (group.readPixels (stride), nullptr);
}

TEST_F (FilterGraph, AGroupOfTwoFiltersRendersLikeTheChain)
{
    const auto image = makeRandomImage (6, 5, 21);
    GPUImageFilterGroup group;
    auto first = makePassThrough();
    auto second = makePassThrough();
    // The group does not link its members by itself: it knows the entry and the end, and the step
    // between them is this target. It is set while first still holds the filter.
    first->addTarget (second.get());
    group.initialFilters = { first.get() };
    group.terminalFilter = second.get();
    group.addFilter (std::move (first));
    group.addFilter (std::move (second));
    group.init();

    EXPECT_EQ (renderThrough (image, group, group), bytesOf (image));

    SxImageRgbaBytes into (6, 5);
    // Reading from the group reads the terminal filter, whose picture is still there from the
    // rendering above.
    EXPECT_TRUE (group.readPixelsInto (into));
    EXPECT_EQ (bytesOf (into), bytesOf (image));
    group.releaseGlResources();
}

//==============================================================================
TEST_F (FilterGraph, RotatePointFollowsTheRotationTable)
{
    const struct
    {
        int mode;
        float x, y;
    } cases[] = { { 0, 0.25f, 0.75f }, { 1, 0.25f, 0.25f }, { 2, 0.75f, 0.75f }, { 3, 0.25f, 0.25f }, { 4, 0.75f, 0.75f }, { 5, 0.75f, 0.25f } };

    GPUImageFilter filter;
    // 0.25, 0.75 and 1 minus either are exact in binary, so the floats can be compared with ==.
    // Mode 1, for example, gives (1 - 0.75, 0.25) = (0.25, 0.25).
    auto point = gpuSize (0.25f, 0.75f);
    // A field that the rotation has no business with; it must come through unchanged.
    point.orientation = 3.0f;

    for (const auto& c : cases)
    {
        const auto rotated = filter.rotatePoint (point, c.mode);
        EXPECT_EQ (rotated.x, c.x) << c.mode;
        EXPECT_EQ (rotated.y, c.y) << c.mode;
        EXPECT_EQ (rotated.orientation, 3.0f) << c.mode;
    }
}

TEST_F (FilterGraph, ForcedSizesAreRecordedAndTheZeroSizeClearsThem)
{
    GPUImageFilter filter;
    filter.forceMaximumOutputSize (gpuSize (3.0f, 3.0f));
    EXPECT_TRUE (filter.isSizeForced());
    EXPECT_TRUE (isSameGpuSize (filter.getForcedMaximumSize(), gpuSize (3.0f, 3.0f)));

    filter.forceProcessingAtSize (gpuSize (5.0f, 4.0f));
    EXPECT_TRUE (isSameGpuSize (filter.getInputSize(), gpuSize (5.0f, 4.0f)));
    // The two ways of forcing exclude each other: an exact size clears the maximum set before.
    EXPECT_TRUE (isSameGpuSize (filter.getForcedMaximumSize(), gpuZeroSize()));
    EXPECT_EQ (filter.getOutputFramebuffer(), 0u); // made at the next size change

    filter.forceProcessingAtSize (gpuZeroSize());
    EXPECT_FALSE (filter.isSizeForced());
    // The exact size was cleared just above, so this checks that the maximum can be cleared by a
    // zero size as well.
    filter.forceMaximumOutputSize (gpuSize (2.0f, 2.0f));
    filter.forceMaximumOutputSize (gpuZeroSize());
    EXPECT_FALSE (filter.isSizeForced());

    // A group forces every member.
    GPUImageFilterGroup group;
    auto member = std::make_unique<GPUImageFilter>();
    // Taken before the move: the group owns the filter afterwards, and member is empty.
    auto* memberPointer = member.get();
    group.addFilter (std::move (member));
    group.forceProcessingAtSize (gpuSize (7.0f, 6.0f));
    EXPECT_TRUE (isSameGpuSize (memberPointer->getInputSize(), gpuSize (7.0f, 6.0f)));
    group.releaseGlResources();
}

TEST_F (FilterGraph, FiltersSkipTheirTargetToIgnoreButEndProcessingReachesEveryTarget)
{
    Log log;
    GPUImageFilterGroup group;
    auto terminal = makePassThrough();
    group.terminalFilter = terminal.get();
    // One filter is both entry and end, so the targets added to the group hang on the same filter
    // that receives the picture.
    group.initialFilters = { terminal.get() };
    group.addFilter (std::move (terminal));

    RecordingTarget kept (log, "kept"), ignored (log, "ignored");
    group.addTarget (&kept);
    group.addTarget (&ignored);
    group.setTargetToIgnore (&ignored);

    SxImageRgbaBytes image (2, 2);
    // Removes the texture messages that came with addTarget; the list below holds the rendering
    // alone.
    log.clear();
    renderThrough (image, group, group);
    EXPECT_EQ (log, (Log { "kept size 2x2 @0", "kept frame" }));

    log.clear();
    group.endProcessing();
    // The ignored target misses sizes and frames but must still learn that processing is over. The
    // order is that of adding.
    EXPECT_EQ (log, (Log { "kept end", "ignored end" }));
    group.releaseGlResources();
}

TEST_F (FilterGraph, RawDataInputTakesNewBytesOfANewSize)
{
    auto filter = makePassThrough();
    // One side shrinks and the other grows, so the new picture does not fit into the old size.
    const auto first = makeRandomImage (4, 3, 1);
    const auto second = makeRandomImage (2, 5, 2);

    const GPUContextScope context;
    GPUImageRawDataInput input;
    input.setBytes (first.pixels, gpuSize (4.0f, 3.0f));
    input.addTarget (filter.get());
    input.processData();
    EXPECT_TRUE (input.updateBytes (second.pixels, gpuSize (2.0f, 5.0f)));
    // The second processData carries the new size to the filter before the frame, and the filter
    // makes a fitting framebuffer. With the old width of 4 the read into a 2-wide image would be
    // refused.
    input.processData();

    SxImageRgbaBytes result (2, 5);
    EXPECT_TRUE (filter->readPixelsInto (result));
    EXPECT_EQ (bytesOf (result), bytesOf (second));
    input.releaseGlResources();
    filter->releaseGlResources();
}

TEST_F (FilterGraph, AFilterCanAdoptAFramebufferMadeForIt)
{
    const GPUContextScope context;
    GLuint framebuffer = 0, texture = 0;
    // Both names are filled in through references. From setOutputFramebuffer on they belong to the
    // filter, and its release is the one clean-up in this test.
    ASSERT_TRUE (createFramebufferTexture (framebuffer, texture, 3.0f, 2.0f));
    EXPECT_NE (framebuffer, 0u);

    GPUImageFilter filter;
    // The fractions are cut off, not rounded: 3.7 x 2.2 becomes 3 x 2, the size the texture was
    // made with.
    filter.setOutputFramebuffer (framebuffer, texture, gpuSize (3.7f, 2.2f));
    EXPECT_TRUE (isSameGpuSize (filter.getInputSize(), gpuSize (3.0f, 2.0f)));
    EXPECT_EQ (filter.getOutputTexture(), texture);

    // The new framebuffer was cleared to transparent black.
    SxImageRgbaBytes result (3, 2);
    // Filled with ones so that the 24 zero bytes (3 x 2 x 4) must come from the framebuffer and
    // not from a new image.
    result.fill (0xffffffffu);
    EXPECT_TRUE (filter.readPixelsInto (result));
    EXPECT_EQ (bytesOf (result), std::vector<uint8_t> (24, 0));
    filter.releaseGlResources();
}
