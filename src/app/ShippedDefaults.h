#pragma once

// The files that ship with the program, put in place from the resources when they are missing,
// so that the program starts in an empty folder: the sidebar menu, the picture shown when a
// product has none and the table pictures of the table picker. Existing files are left as they are.

class ShippedDefaults
{
public:
    // All of them. Returns false when a missing file could not be written (the program still
    // starts); so do the two below.
    static bool Install();
    // What the program reads before its tables: the sidebar menu and the "no picture" picture.
    static bool InstallFiles();
    // The table pictures: each one drawn and synced to disk, which start-up leaves until the splash
    // is on screen since only the table pickers show them.
    static bool InstallTablePictures();
};
