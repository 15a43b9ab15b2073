#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Node.h"

struct Checks;
class ProgramRun;
class Tumblequince;
class WobbleEd;

// The course editor as a player reaches and uses it: from whatever screen
// the interface shows back to the main menu, the options' secret code "Kix"
// typed for the "Build" entry, the first hole of the first course opened in
// the editor, one of its tiles tapped and dragged, "Save", the drag undone
// and saved again (the game's own hole is left as it came), a play test
// started and stopped from its pause button, a piece pulled from the
// palette into the hole, it and the tile deleted and brought back with one
// "Undo", a play test taking the hole's star, "Save As" under a typed name,
// "Exit Editor", and the lists back to the title, where the player's
// progress is as it was before the visit and each course is listed once.
// Then a course of the player's own, named, with a new stunt, named, opened
// in the editor and play-tested: the shot leaves the launcher; and back to
// the title. Each step is checked; a step that fails ends the visit.
class EditorVisit {
public:
    EditorVisit(ProgramRun& run, Checks& checks);

    // True when the visit ended back at the title.
    bool Run();

private:
    bool ReachMainMenu();
    bool EnterBuildCode();
    bool OpenHole();
    // The editor with the hole open, into the run's screenshots.
    bool Screenshot();
    bool MoveTile();
    bool SaveHole(const Vector& expected, const char* what);
    bool UndoMove();
    bool PlayTest();
    bool PlacePiece();
    bool DeleteTwo();
    bool PlayTestStar();
    bool SaveAs();
    bool ExitEditor();
    bool BackToTitle();
    bool ProgressKept();
    // A course and a stunt of the player's own made through the lists and
    // named on the keyboard, the stunt opened in the editor.
    bool NewStunt();
    // The new stunt play-tested: a pull on the tee and the character flies
    // out of it; the play test stopped from its pause button.
    bool PlayTestNewStunt();

    // Types the text on the on-screen keyboard as a finger does (Shift
    // before a capital), checks the keyboard drawn over the frame, then taps
    // the key that ends the entry; false, checked, when the keyboard does
    // not show or lacks a key. The frame goes to the screenshot of the name.
    bool TapKeys(const std::string& text, int32_t endKey, const std::string& screenshot);
    // "Play Test" from the editor's menu, on to the hole's opening; false,
    // checked, when either does not come.
    bool OpenPlayTest(const std::string& what);
    // Taps the editor's command's button; false, checked, when none shows.
    bool EditorCommand(int32_t command, const char* what);
    // The editor in the mode, through its mode button when needed.
    bool EditorMode(int32_t mode);
    // Passes until the condition holds, at most the count.
    bool WaitFor(const std::function<bool()>& holds, int32_t passes);
    // The text of the hole file the editor saved, empty when none is found
    // under the runtime folder's "data".
    std::string SavedHole() const;
    // The player's progress as text: each course's and hole's plays,
    // completions, time, stars found and best score.
    std::string Progress() const;
    // The stage said in the log and on the standard output.
    void Note(const std::string& what) const;
    Tumblequince& Game() const;
    WobbleEd& Editor() const;

    ProgramRun& run;
    Checks& checks;
    // The tile moved, where it stood and where the drag left it.
    Ref<Node> tile;
    Vector before;
    Vector moved;
    // The piece pulled out of the palette.
    Ref<Node> piece;
    // The progress before the visit.
    std::string progressBefore;
};
