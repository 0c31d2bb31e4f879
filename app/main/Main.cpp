// Vantroke: turns a photograph into folded, creased or crumpled paper.

#include <juce_core/juce_core.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::ignoreUnused (argc, argv);
    std::cout << "Vantroke " << JUCE_APPLICATION_VERSION_STRING << std::endl;
    return 0;
}
