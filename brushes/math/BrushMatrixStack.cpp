/*
 * Keeps three matrix stacks in one static object and applies each operation to the top of the
 * selected one. Operations reach a stack through currentStack or initialise explicitly, so the
 * first use creates everything, also after freeMatrixStacks. Transforms change the top in place,
 * so a caller pushes first to be able to return to the old matrix by popping.
 */
#include "brushes/math/BrushMatrixStack.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <new>

namespace
{
constexpr int initialCapacity = 30;
constexpr int growth = 50;

// current points at one of the three members, or is null while initialised is false.
struct MatrixStacks
{
    MatrixStack modelView, projection, texture;
    MatrixStack* current = nullptr;
    bool initialised = false;
};

MatrixStacks& stacks()
{
    static MatrixStacks instance;
    return instance;
}

MatrixStack& currentStack()
{
    // Must come first, as current is null until then.
    initialiseMatrixStacks();
    return *stacks().current;
}

MatrixStack* stackOfMode (int mode)
{
    auto& s = stacks();
    switch (mode)
    {
        case matrixModeModelView:  return &s.modelView;
        case matrixModeProjection: return &s.projection;
        case matrixModeTexture:    return &s.texture;
        default:                   return nullptr;
    }
}

void multiplyTop (const Mat4& m)
{
    auto& stack = currentStack();
    // top is null when the storage could not be allocated; the operation is then skipped.
    // mat4Multiply builds its result aside, so top may be both input and output.
    if (stack.top != nullptr)
        mat4Multiply (stack.top, stack.top, &m);
}
} // namespace

void matrixStackInitialise (MatrixStack* stack)
{
    stack->storage = new (std::nothrow) Mat4[initialCapacity];
    stack->top = nullptr;
    // Zero capacity makes each later push return at once.
    stack->capacity = stack->storage != nullptr ? initialCapacity : 0;
    stack->count = 0;
}

void matrixStackPush (MatrixStack* stack, const Mat4* m)
{
    if (stack->count >= stack->capacity)
        return; // released or never allocated

    stack->storage[stack->count] = *m;
    stack->top = stack->storage + stack->count;
    ++stack->count;

    // Grows after the write, not before the next one: the 30th push fills the block, which is at
    // once replaced by one of 80.
    if (stack->count == stack->capacity)
    {
        auto* grown = new (std::nothrow) Mat4[(size_t) stack->capacity + growth];

        if (grown == nullptr)
        {
            // Keep the free slot: undo the push rather than leave a full block.
            --stack->count;
            stack->top = stack->count > 0 ? stack->storage + stack->count - 1 : nullptr;
            return;
        }

        std::copy (stack->storage, stack->storage + stack->count, grown);
        delete[] stack->storage;
        stack->storage = grown;
        stack->capacity += growth;
        // The old top pointed into the block just deleted.
        stack->top = stack->storage + stack->count - 1;
    }
}

void matrixStackPop (MatrixStack* stack)
{
    jassert (stack->count > 1); // the last matrix stays
    // Outside debug builds the assertion does nothing, so this check is what keeps the last
    // matrix.
    if (stack->count <= 1)
        return;

    --stack->count;
    stack->top = stack->storage + stack->count - 1;
}

void matrixStackRelease (MatrixStack* stack)
{
    delete[] stack->storage;
    stack->storage = nullptr;
    stack->top = nullptr;
    stack->capacity = 0;
    stack->count = 0;
}

//==============================================================================
void initialiseMatrixStacks()
{
    auto& s = stacks();
    // Running the set-up twice would leak the three blocks.
    if (s.initialised)
        return;

    matrixStackInitialise (&s.modelView);
    matrixStackInitialise (&s.projection);
    matrixStackInitialise (&s.texture);
    s.current = &s.modelView;
    s.initialised = true;

    Mat4 identity;
    mat4Identity (&identity);
    matrixStackPush (&s.modelView, &identity);
    matrixStackPush (&s.projection, &identity);
    matrixStackPush (&s.texture, &identity);
}

void selectMatrixMode (int mode)
{
    initialiseMatrixStacks();
    if (auto* stack = stackOfMode (mode))
        stacks().current = stack;
}

void pushCurrentMatrix()
{
    auto& stack = currentStack();
    if (stack.top != nullptr)
    {
        // A copy of its own does not depend on the block that the push may replace.
        const Mat4 copy = *stack.top;
        matrixStackPush (&stack, &copy);
    }
}

void popCurrentMatrix()
{
    matrixStackPop (&currentStack());
}

void loadIdentityMatrix()
{
    auto& stack = currentStack();
    if (stack.top != nullptr)
        mat4Identity (stack.top);
}

void loadCurrentMatrix (const Mat4* m)
{
    auto& stack = currentStack();
    if (stack.top != nullptr)
        *stack.top = *m;
}

void multiplyCurrentMatrix (const Mat4* m)
{
    multiplyTop (*m);
}

void translateCurrentMatrix (float x, float y, float z)
{
    Mat4 t;
    // The mat4 builders return their out pointer, so the result can be passed on directly.
    multiplyTop (*mat4Translation (&t, x, y, z));
}

void rotateCurrentMatrix (float angle, float x, float y, float z)
{
    const Vec3 axis { x, y, z };
    Mat4 r;
    // The builder normalises the axis, which therefore must not be zero.
    multiplyTop (*mat4RotationAxisAngle (&r, &axis, degreesToRadians (angle)));
}

void scaleCurrentMatrix (float x, float y, float z)
{
    Mat4 s;
    multiplyTop (*mat4Scaling (&s, x, y, z));
}

void getStackMatrix (int mode, Mat4* out)
{
    initialiseMatrixStacks();
    if (const auto* stack = stackOfMode (mode); stack != nullptr && stack->top != nullptr)
        *out = *stack->top;
}

void freeMatrixStacks()
{
    auto& s = stacks();
    matrixStackRelease (&s.modelView);
    matrixStackRelease (&s.projection);
    matrixStackRelease (&s.texture);
    // Clearing the flag makes the next operation allocate again instead of using the freed stacks.
    s.initialised = false;
    s.current = nullptr;
}

const MatrixStack* getCurrentMatrixStack() noexcept
{
    return stacks().current;
}
