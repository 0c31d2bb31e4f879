#include "widgets/base/SxAppAccess.h"

namespace
{
SxAppComponentAccess* currentApp = nullptr;
}

SxAppComponentAccess* getAppComponentAccess() noexcept
{
    return currentApp;
}

void setAppComponentAccess (SxAppComponentAccess* app) noexcept
{
    currentApp = app;
}
