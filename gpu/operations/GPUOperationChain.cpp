#include "gpu/operations/GPUOperationChain.h"

#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/graph/GPUImageRawDataInput.h"

namespace
{
class PerTileChain : public GPUTileChain
{
public:
    explicit PerTileChain (const GPUOperationBuilder& b)
        : build (b) {}

    ~PerTileChain() override { release(); }

    GPUImageOutput* prepareTile (const GPUTile& tile, GPUImageRawDataInput& input) override
    {
        release();

        if (! build (tile, stages) || stages.first == nullptr || stages.last == nullptr)
        {
            GLFailureScope::report ("GPU operation: a stage of the chain cannot run");
            return nullptr;
        }

        input.addTarget (stages.first);
        return stages.last;
    }

    void finishTile (const GPUTile&) override { release(); }

private:
    void release()
    {
        for (auto& stage : stages.owned)
            stage->releaseGlResources();

        while (! stages.owned.empty())
            stages.owned.pop_back();

        stages.first = nullptr;
        stages.last = nullptr;
    }

    const GPUOperationBuilder& build;
    GPUOperationStages stages;
};
} // namespace

bool runGpuOperation (SxImageRgbaBytes& image, const GPUTilePlan& plan, const GPUOperationBuilder& build)
{
    GLFailureScope failures;

    if (plan.isRefused())
    {
        GLFailureScope::report ("GPU operation refused its arguments");
        return false;
    }

    PerTileChain chain (build);
    GPUTilePassOptions options;
    options.tileSize = plan.tileSize;
    options.overlap = plan.overlap;
    return runGpuTilePass (image, options, chain);
}
