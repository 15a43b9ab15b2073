// Reads the input into the game object as start-up reads the saved game, in
// the text form when it begins as text and the binary form otherwise, over a
// course list of two courses as the scan makes them, on the headless System;
// text start-up refuses (not whole, another root class) is refused here too.
// Then the game is written by its own save, into memory, with the saved holes
// its courses do not list and the kept records of courses it lacks. The game
// is made once; the courses are made again for every input.
#include "SavedGames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize) - 1) {
        return 0;
    }
    Tumblequince& game = TheGame();
    ScannedCourses(game);
    Array<Ref<Object>> objects;
    if (ReadSave(game, data, size, objects)) {
        WrittenSave(game);
    }
    DropSave(game, objects);
    return 0;
}
