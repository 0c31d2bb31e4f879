#pragma once

#include "core/geometry/SxGeometry.h"

#include <GLES2/gl2.h>

class SxImageRgbaBytes;

//==============================================================================
/*
    Moving a canvas between an SxImageRgbaBytes (bytes A, R, G, B, straight alpha) and
    the brush renderers' framebuffers, which hold premultiplied R, G, B, A. Rows map one
    to one (canvas row 0 is framebuffer row 0), so nothing is flipped.

    Each drawing operation has its own program, built on first use and kept for the
    life of the process (one built from texts that fail is dropped and tried again).

    Failures (a program that does not link, GL giving no name, an incomplete
    framebuffer, a GL error after an upload, a draw or a read-back) are reported to the
    calling thread's GLFailureScope and answered with false; an image to be written is
    then left as it was. Every texture and framebuffer an operation makes for itself is
    deleted before it returns.

    Threads: the caller holds the shared GL context (GPUContextScope), which also keeps
    the program cache to one thread at a time.
*/

/** Makes a framebuffer with a width x height R, G, B, A colour texture (linear,
    clamped), both left bound. False, with both names deleted and set to 0, when either
    name cannot be made, the storage cannot be allocated or the framebuffer is
    incomplete. */
bool createFramebufferWithTexture (GLuint& framebuffer, GLuint& texture, int width, int height);

/** Replaces the framebuffer's content (viewport = the image's size) with the image,
    premultiplied, in R, G, B, A order. */
bool drawImageToFramebuffer (GLuint framebuffer, const SxImageRgbaBytes& image);

/** The same for the inclusive rectangle of the image (through a copy of that part when
    it is not the whole image); the viewport is the rectangle's size. */
bool drawImageRegionToFramebuffer (GLuint framebuffer, const SxImageRgbaBytes& image, const SxBounds& bounds);

/** Draws the texture into the framebuffer (of the image's size) un-premultiplied in
    A, R, G, B order and reads it into the image. */
bool drawTextureToImage (GLuint texture, SxImageRgbaBytes& image, GLuint framebuffer);

/** Brings a premultiplied R, G, B, A texture back into the image as straight A, R, G, B
    (through a temporary framebuffer of the image's size). */
bool readTextureToImage (GLuint framebufferIgnored, GLuint texture, SxImageRgbaBytes& image);

/** As readTextureToImage without dividing by alpha (the values stay premultiplied). */
bool readTextureToImageStraight (GLuint framebufferIgnored, GLuint texture, SxImageRgbaBytes& image);

/** Rounds bounds outward and clamps it to a width x height image, in place, and copies
    it to out; an inverted box, an image below 1 x 1 or a box wholly outside gives the
    empty box (in out only). */
void clipBoundsToImage (SxBounds& out, SxBounds& bounds, int width, int height) noexcept;
