#pragma once

// The files that ship with the program, put in place from the resources when they are missing,
// so that the program starts in an empty folder: the sidebar menu, the picture shown when a
// product has none and the table pictures of the table picker. Existing files are left as they are.

class ShippedDefaults
{
public:
    // Returns false when a missing file could not be written (the program still starts).
    static bool Install();
};
