#pragma once

#include <array>
#include <cstddef>
#include <iterator>

//==============================================================================
/**
    Shader texts joined at compile time. Every shader source of the GPU library is a
    constexpr character array; a text made of several (a snippet in front of a main
    text) is joined here while compiling, so it exists before any code runs and does not
    depend on the order in which static objects are built:

        inline constexpr char myMainText[] = "void main() { ... }";
        inline constexpr const char* myFragmentShaderSource = joinedShaderText<swizzleSnippet, myMainText>;

    The parts must be character arrays with linkage (inline constexpr variables); they
    are joined in the order given, with nothing between them.
*/
template <const auto&... parts>
inline constexpr auto joinedShaderStorage = []
{
    constexpr std::size_t length = ((std::size (parts) - 1) + ...);
    std::array<char, length + 1> joined {};
    std::size_t position = 0;

    const auto append = [&] (const auto& part)
    {
        for (std::size_t i = 0; i + 1 < std::size (part); ++i)
            joined[position++] = part[i];
    };

    (append (parts), ...);
    return joined;
}();

/** The zero-terminated text of the parts joined (see joinedShaderStorage). */
template <const auto&... parts>
inline constexpr const char* joinedShaderText = joinedShaderStorage<parts...>.data();
