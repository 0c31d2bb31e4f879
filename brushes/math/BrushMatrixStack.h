#pragma once

#include "brushes/math/BrushVectorMath.h"

//==============================================================================
/**
    A growable stack of Mat4. It always keeps a free slot above its top: a push that
    fills the last slot grows the storage by 50 at once.

    Threads: none of its own; one thread per stack.
*/
struct MatrixStack
{
    int capacity = 0;
    int count = 0;
    Mat4* top = nullptr;
    Mat4* storage = nullptr;
};

/** Room for 30 matrices, none on the stack. */
void matrixStackInitialise (MatrixStack* stack);

/** Copies m onto the stack. A growth that cannot be allocated leaves the stack as it was
    (m is then not pushed). */
void matrixStackPush (MatrixStack* stack, const Mat4* m);

/** Removes the top matrix; the last one is kept (the stack never becomes empty). */
void matrixStackPop (MatrixStack* stack);

/** Frees the storage; the stack is then empty and unusable until initialised again. */
void matrixStackRelease (MatrixStack* stack);

//==============================================================================
// The process-wide model-view, projection and texture stacks in the manner of the
// fixed-function GL matrix modes. Each operation creates the three stacks first (each
// starting with the identity, model-view current). No lock: one thread only.

inline constexpr int matrixModeModelView = 0x1700;
inline constexpr int matrixModeProjection = 0x1701;
inline constexpr int matrixModeTexture = 0x1702;

void initialiseMatrixStacks();
/** Selects the stack of a mode; any other value keeps the current one. */
void selectMatrixMode (int mode);
/** Pushes a copy of the current top. */
void pushCurrentMatrix();
void popCurrentMatrix();
void loadIdentityMatrix();
void loadCurrentMatrix (const Mat4* m);
/** top = top x m (m applies first to vectors). */
void multiplyCurrentMatrix (const Mat4* m);
void translateCurrentMatrix (float x, float y, float z);
/** Angle in degrees about the axis (normalised). */
void rotateCurrentMatrix (float angle, float x, float y, float z);
void scaleCurrentMatrix (float x, float y, float z);
/** The top of the mode's stack, whichever is current; another mode leaves out alone. */
void getStackMatrix (int mode, Mat4* out);
/** Frees the three stacks; the next operation creates them afresh. */
void freeMatrixStacks();

/** For tests: the stack currently selected (null before initialisation). */
const MatrixStack* getCurrentMatrixStack() noexcept;
