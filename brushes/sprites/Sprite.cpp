/*
 * Places, draws and stores textured quads. A stamp takes its texture coordinates from a sheet
 * frame; draw turns its fields into a model matrix, uniforms and two vertex arrays for one indexed
 * draw call, with the renderer called before and after it. The stream methods write and read the
 * fields in one fixed order, and the list puts a header and type names around those records, so
 * reading has to mirror writing step by step. Texture coordinates and colour3 are not stored: a
 * loaded stamp needs setFrame before its quad shows its frame.
 */
#include "brushes/sprites/Sprite.h"

#include "brushes/math/BrushVectorMath.h"
#include "brushes/renderer/SpriteRenderer.h"
#include "brushes/sheets/SpriteSheet.h"
#include "core/properties/SxBase64.h"
#include "gpu/graph/GLProgram.h"

#include <algorithm>
#include <cmath>

namespace
{
// The bytes of one record without its type name. Below version 256 that is 36 + 16 + 28 = 80, the
// minimum the list's count limit relies on; version 258 gives 104, or 112 with the two fade
// frames. A field added to the records must be counted here too.
int recordSize (int version, bool threeColour) noexcept
{
    return 9 * 4 + 4 * 4 + (version >= 256 ? 4 * 4 : 0) + 7 * 4 + (version >= 257 ? 4 : 0) + (version >= 258 ? 4 : 0)
         + (threeColour ? 8 : 0);
}

bool hasBytes (juce::InputStream& input, int count)
{
    // A stream of unknown length reports a negative number and passes, as there is nothing to
    // compare with.
    const auto remaining = input.getNumBytesRemaining();
    return remaining < 0 || remaining >= count;
}

// Each channel takes a whole int32 and alpha goes last, although the array holds it first; a
// colour is therefore 16 bytes.
void writeColour (juce::OutputStream& output, const uint8_t argb[4])
{
    output.writeInt (argb[1]);
    output.writeInt (argb[2]);
    output.writeInt (argb[3]);
    output.writeInt (argb[0]);
}

void readColour (juce::InputStream& input, uint8_t argb[4])
{
    // Clamped before narrowing: 300 becomes 255, where the cast alone would give 44.
    auto channel = [&input] { return (uint8_t) std::clamp (input.readInt(), 0, 255); };
    argb[1] = channel();
    argb[2] = channel();
    argb[3] = channel();
    argb[0] = channel();
}

void setColourUniform (GLint location, const uint8_t argb[4])
{
    glUniform4f (location, (float) argb[1] / 255.0f, (float) argb[2] / 255.0f, (float) argb[3] / 255.0f, (float) argb[0] / 255.0f);
}

bool isFinite (float v) noexcept { return std::isfinite (v); }
} // namespace

//==============================================================================
void Sprite::scale (float factor) noexcept
{
    width *= factor;
    height *= factor;
    x *= factor;
    y *= factor;
}

void Sprite::setColour (uint32_t argbPixel) noexcept
{
    // The lowest byte goes first: 0x44332211 gives A = 0x11, R = 0x22, G = 0x33, B = 0x44, which
    // is the memory order on a little-endian machine.
    for (int i = 0; i < 4; ++i)
        colour[i] = (uint8_t) (argbPixel >> (8 * i));
}

void Sprite::setFrame (const SpriteSheet& sheet, int frame) noexcept
{
    frameIndex = frame;
    sheet.getFrameTexCoords (frame, texCoords);
}

bool Sprite::isDrawable (int frameCount, float maxSide) const noexcept
{
    // A single NaN or infinity here would spread through the matrix or the corners to the whole
    // quad.
    for (float v : { pivotX, pivotY, x, y, rotation, originX, originY, width, height })
        if (! isFinite (v))
            return false;

    // Sides are compared by magnitude, so a negative (mirroring) width or height meets the same
    // limit.
    return frameIndex >= 0 && frameIndex < frameCount && std::abs (width) <= maxSide && std::abs (height) <= maxSide;
}

void Sprite::writeToStream (juce::OutputStream& output, int) const
{
    for (float v : { pivotX, pivotY, x, y, rotation, originX, originY, width, height })
        output.writeFloat (v);

    writeColour (output, colour);
    writeColour (output, colour2);

    for (float v : { opacity, textureStrength, strokePoint.x, strokePoint.y, options[0], options[1], options[2] })
        output.writeFloat (v);

    output.writeInt (sheetIndex);
    output.writeInt (frameIndex);
}

bool Sprite::readFromStream (juce::InputStream& input, int version)
{
    // Checked before the first read, so a record known to be too short changes neither the stamp
    // nor the stream position.
    if (! hasBytes (input, recordSize (version, false)))
        return false;

    for (float* v : { &pivotX, &pivotY, &x, &y, &rotation, &originX, &originY, &width, &height })
        *v = input.readFloat();

    readColour (input, colour);

    // Fields an older record lacks keep the values the stamp already has, which are the defaults
    // for one the list has just made.
    if (version >= 256)
        readColour (input, colour2);

    for (float* v : { &opacity, &textureStrength, &strokePoint.x, &strokePoint.y, &options[0], &options[1], &options[2] })
        *v = input.readFloat();

    if (version >= 257)
        sheetIndex = input.readInt();

    if (version >= 258)
        frameIndex = input.readInt();

    return true;
}

void Sprite::getModelMatrix (float out[16], const SxStrokePoint& offset) const noexcept
{
    // The pivot is an offset from the middle of the size. With width 10, pivotX 0 and x 100, px is
    // 5: the matrix moves by 105 and back by 5, so an unturned corner at 0 lands on 100.
    const float px = pivotX + width / 2.0f, py = pivotY + height / 2.0f;
    const float tx = x + offset.x, ty = y + offset.y;
    Mat4 model, step;
    mat4Translation (&model, px + tx, py + ty, 0.0f);

    if (std::abs (rotation) > 0.00001f)
        mat4Multiply (&model, &model, mat4RotationZ (&step, rotation));

    mat4Multiply (&model, &model, mat4Translation (&step, -px, -py, 0.0f));
    std::copy (std::begin (model.m), std::end (model.m), out);
}

void Sprite::draw (GLProgram&, SpriteRenderer& renderer, SxImageRgbaBytes&, SpriteSheetList& sheets,
                   const UniformLocationTable& table, const SxStrokePoint& offset, bool bindSheet)
{
    if (bindSheet)
        sheets.bindSheetTexture (sheetIndex);

    // The corners run in the order getFrameTexCoords uses; another order would mirror or turn the
    // picture. The origin shifts them before the model matrix, so it is rotated with the quad.
    const GLfloat positions[8] = { originX, originY, originX + width, originY,
                                   originX + width, originY + height, originX, originY + height };
    GLfloat model[16];
    getModelMatrix (model, offset);

    glUniform1f (table.get ("u_opacity"), opacity);
    setColourUniform (table.get ("u_color"), colour);
    setColourUniform (table.get ("u_color2"), colour2);
    setColourUniform (table.get ("u_color3"), colour3);
    glUniform3f (table.get ("u_options"), options[0], options[1], options[2]);
    glUniformMatrix4fv (table.get ("u_model_matrix"), 1, GL_FALSE, model);
    // The plain position: the render offset reaches the shader only through the matrix.
    glUniform2f (table.get ("u_pos"), x, y);

    const auto position = (GLuint) table.get ("a_pos");
    const auto texCoord = (GLuint) table.get ("a_tc");
    // Both pointers are client memory, which GL reads at the draw call. No buffer may be bound to
    // GL_ARRAY_BUFFER, and positions must live until then.
    glVertexAttribPointer (position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer (texCoord, 2, GL_FLOAT, GL_FALSE, 0, texCoords);

    // Runs after the common uniforms, so values the renderer sets for this stamp are the ones that
    // count.
    renderer.setSpriteUniforms (*this, table);
    static constexpr GLubyte quadIndices[] = { 0, 1, 2, 2, 3, 0 };
    glDrawElements (GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, quadIndices);
    renderer.afterSprite (*this, table);
}

//==============================================================================
void Sprite3Color::writeToStream (juce::OutputStream& output, int version) const
{
    Sprite::writeToStream (output, version);
    output.writeInt (fadeFrame1);
    output.writeInt (fadeFrame2);
}

bool Sprite3Color::readFromStream (juce::InputStream& input, int version)
{
    // Covers the 8 extra bytes as well, so the base class's smaller check passes too and its
    // answer need not be looked at.
    if (! hasBytes (input, recordSize (version, true)))
        return false;

    Sprite::readFromStream (input, version);
    fadeFrame1 = input.readInt();
    fadeFrame2 = input.readInt();
    return true;
}

//==============================================================================
void SpriteList::saveToPropertySet (juce::PropertySet& set, const juce::String& key) const
{
    juce::MemoryOutputStream output;
    output.writeInt (version);
    output.writeString (name);

    for (float p : parameters)
        output.writeFloat (p);

    output.writeInt (flag ? 1 : 0);
    output.writeInt ((int) stamps.size());

    for (const auto& stamp : stamps)
    {
        // The name precedes the record because the loader must choose the class before it can read
        // the fields. Entries must not be null.
        output.writeString (stamp->getTypeName());
        stamp->writeToStream (output, version);
    }

    set.setValue (key, output.getMemoryBlock().toBase64Encoding());
}

void SpriteList::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    // Cleared first, so every early return leaves no stamps; name, flag and parameters keep their
    // old values then.
    stamps.clear();
    const auto text = set.getValue (key);

    if (text.isEmpty())
        return;

    // The text's byte count is outside data: decoded without trusting it (a cut text
    // gives the bytes it holds).
    juce::MemoryBlock block;
    decodeJuceBase64 (text, block);

    if (block.isEmpty())
        return;

    // The stream reads the block in place without a copy, so the block has to outlive it.
    juce::MemoryInputStream input (block, false);
    const int listVersion = input.readInt();

    if (listVersion > version)
        return; // written by a newer program: its records cannot be read safely

    name = input.readString();

    for (float& p : parameters)
        p = input.readFloat();

    flag = input.readInt() != 0;
    const int declared = input.readInt();
    // A stamp takes a type name (at least its zero byte) and a record of at least 80 bytes.
    const auto fits = input.getNumBytesRemaining() / (1 + 80);
    // With 810 bytes left, a declared 1000 becomes 10 and a negative count becomes 0.
    const int count = (int) std::clamp<juce::int64> (declared, 0, std::min<juce::int64> (fits, maxStamps));

    for (int i = 0; i < count; ++i)
    {
        if (input.isExhausted())
            break;

        const auto typeName = input.readString();
        std::unique_ptr<Sprite> stamp = typeName == "Sprite3Color" ? std::make_unique<Sprite3Color>() : std::make_unique<Sprite>();

        // Read with the stored version, not the current one, so older lists use their own record
        // layout.
        if (! stamp->readFromStream (input, listVersion))
            break; // a record cut short ends the list

        stamps.push_back (std::move (stamp));
    }
}

// The pointers are borrowed: they hold only until the list is reloaded, loses the stamp or is
// destroyed.
std::vector<Sprite*> SpriteList::getStamps() const
{
    std::vector<Sprite*> result;
    result.reserve (stamps.size());

    for (const auto& stamp : stamps)
        result.push_back (stamp.get());

    return result;
}
