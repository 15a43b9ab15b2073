// Reads the input as start-up reads a saved game (see SavedGames.h), writes
// what it read by the game's own save (the kept records of courses the list
// lacks included), reads that back into a game made as before and writes it
// again. What the game writes, its next start must read
// whole and as it was: the target fails when the second read logs an
// "**ERR** " line, or when the two writes differ by a byte. Reals are written
// to six digits, so the writes, not the first read, are compared.
//
// A damaged input can change the scanned course list itself ("Courses" in
// another case is read as the list, in place of the scanned one): the next
// start builds the list from the course files again, by design another
// list, so there the game's own save is held to read back whole and the
// same from the second write on.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SavedGames.h"

namespace {

// The settings as a new game has them, so that each input's read starts
// from the same game.
void DefaultSettings(Tumblequince& game) {
    game.currentCourse = 0;
    game.controlScheme = Tumblequince::kZoomy;
    game.invertSpin = 0;
    game.volume = 0.75f;
    game.build = 0;
    game.cheat = 0;
}

// The course list as the course files give it: each course, its name and
// its holes' Maps.
std::vector<std::string> ListedCourses(const Tumblequince& game) {
    std::vector<std::string> listed;
    for (const Ref<WobbleCourse>& course : game.courses) {
        std::string entry = std::to_string(reinterpret_cast<uintptr_t>(course.Get()));
        if (course) {
            entry += " " + std::string(course->name.IsEmpty() ? "" : course->name.Text());
            for (int32_t i = 0; i < course->holes.Count(); ++i) {
                const String& map = course->holes[i]->map;
                entry += "|" + std::string(map.IsEmpty() ? "" : map.Text());
            }
        }
        listed.push_back(entry);
    }
    return listed;
}

void Fail(const char* why, const std::string& first, const std::string& second, const std::string& lines) {
    std::fprintf(stderr, "%s\n--- the first write:\n%s\n--- the second:\n%s\n--- the second read's log:\n%s\n", why,
                 first.c_str(), second.c_str(), lines.c_str());
    std::abort();
}

// The save a start writes over the save given (none when it refuses it):
// the game made as start-up makes it, the save read, then written.
std::string WrittenAfterAStart(Tumblequince& game, const std::string& save, bool& read) {
    DefaultSettings(game);
    ScannedCourses(game);
    Array<Ref<Object>> objects;
    read = ReadSave(game, reinterpret_cast<const uint8_t*>(save.data()), save.size(), objects);
    const std::string again = read ? WrittenSave(game) : std::string();
    DropSave(game, objects);
    return again;
}

// The same, failing when the read refuses the save or logs an error line.
std::string ReadWhole(Tumblequince& game, const std::string& save) {
    const int64_t errors = Log().ErrorLines();
    const int32_t logged = Log().Ring().writePosition;
    bool read = false;
    const std::string again = WrittenAfterAStart(game, save, read);
    if (!read) {
        Fail("The game's own save is refused whole by its next start.", save, again, LogFrom(logged));
    }
    if (Log().ErrorLines() > errors) {
        Fail("The game's own save is read with \"**ERR** \" lines.", save, again, LogFrom(logged));
    }
    return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize) - 1) {
        return 0;
    }
    Tumblequince& game = TheGame();
    DefaultSettings(game);
    ScannedCourses(game);
    const std::vector<std::string> scanned = ListedCourses(game);
    Array<Ref<Object>> objects;
    const bool read = ReadSave(game, data, size, objects);
    const bool listKept = read && ListedCourses(game) == scanned;
    const std::string first = read ? WrittenSave(game) : std::string();
    DropSave(game, objects);
    if (!read) {
        return 0;
    }
    if (!listKept) {
        bool again = false;
        const std::string second = WrittenAfterAStart(game, first, again);
        if (!again) {
            Fail("The game's own save is refused whole by its next start.", first, second, std::string());
        }
        const std::string third = ReadWhole(game, second);
        if (second != third) {
            Fail("The game's own save, read back and written again, is not the same.", second, third, std::string());
        }
        return 0;
    }
    const std::string second = ReadWhole(game, first);
    if (first != second) {
        Fail("The game's own save, read back and written again, is not the same.", first, second, std::string());
    }
    return 0;
}
