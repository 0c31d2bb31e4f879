#pragma once

/** Installs the palette list and the swatch painter as the colour widgets' palette
    services (once; later calls change nothing). The application calls it at start-up.
    Message thread.
*/
void installColourPaletteServices();
