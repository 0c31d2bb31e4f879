/*
 * Installs default presets on a thread that starts inside the constructor, which works because
 * finished is declared ahead of worker and so exists before the thread can set it.
 */
#include "app/presets/BuiltInPresetInstall.h"

#include "effects/layers/SxLayer.h"

BuiltInPresetInstall::BuiltInPresetInstall (std::vector<Layer*> effects, bool force, std::function<void()> whenDone)
    : worker ([this, effects = std::move (effects), force, whenDone = std::move (whenDone)]
              {
                  for (auto* effect : effects)
                      if (force || ! effect->hasEffectPresets())
                          effect->installDefaultPresets();

                  finished = true;
                  whenDone(); })
{
}

BuiltInPresetInstall::~BuiltInPresetInstall()
{
    join();
}

void BuiltInPresetInstall::join()
{
    // False after an earlier join, so the destructor may follow an explicit join().
    if (worker.joinable())
        worker.join();
}
