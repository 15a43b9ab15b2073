/*
 * Checks the text that dumping an object or a property writes to the log, and the error that
 * RefGuard logs when a reference count differs between the start and end of its scope. The dump
 * tests build Twig objects first and create a LogCapture just before the call, so that it holds
 * the lines of that call. Each level of nesting indents by two spaces, and the expected lines fix
 * names, spacing and number formats exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestClasses.h"
#include "object/PropertyDump.h"
#include "object/RefGuard.h"

namespace {

Ref<Twig> MakeTwig(const char* name) {
    Ref<Twig> twig = new Twig();
    twig->name = String::Wrap(name);
    return twig;
}

}  // namespace

TEST(PropertyDump, WritesASmallTree) {
    Ref<Twig> root = MakeTwig("Root");
    root->size = 1.5f;
    root->numbers.Append(4);
    root->numbers.Append(5);
    Ref<Twig> leaf = MakeTwig("Leaf");
    root->next = leaf.Get();
    // Owners live elsewhere: a node shows its name, anything else its class.
    Ref<TestNode> crate = new TestNode();
    crate->name = String::Wrap("Crate");
    root->owner = crate.Get();
    Ref<Twig> other = MakeTwig("Other");
    leaf->owner = other.Get();

    LogCapture log;
    DumpObject(root);
    // Each line is prefixed with the name of the object it belongs to, so the members nested under
    // Root.Next read Leaf. An empty array still prints its brackets. The owner of Leaf is named
    // "Other" but shows as Twig, since a Twig is not a node.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Root.Twig = Twig {",
                               "  Root.Name = Root",
                               "  Root.Size = 1.500",
                               "  Root.Next = Twig {",
                               "    Leaf.Name = Leaf",
                               "    Leaf.Size = 0.000",
                               "    Leaf.Next = NULL",
                               "    Leaf.Owner = Twig",
                               "    Leaf.Numbers[0] = [",
                               "    ]",
                               "  }",
                               "  Root.Owner = Crate",
                               "  Root.Numbers[2] = [",
                               "    Root.Numbers[0] = 4",
                               "    Root.Numbers[1] = 5",
                               "  ]",
                               "}",
                           }));

    LogCapture none;
    DumpObject(nullptr);
    // An empty handle writes nothing, whereas the null object above writes one line, so NULL
    // stands alone in the result.
    DumpProperty(Property(), 10);
    EXPECT_EQ(none.Lines(), (std::vector<std::string>{"NULL"}));
}

TEST(PropertyDump, LongArraysAreCut) {
    Ref<Twig> twig = MakeTwig("T");
    // The dump stops after 256 elements, so 300 leaves 300 - 256 = 44 for the closing note.
    for (int32_t i = 0; i < 300; ++i) {
        twig->numbers.Append(i);
    }
    LogCapture log;
    DumpObject(twig);
    // The two spaces in the pattern are the whole indent of the head line and the tail of the
    // elements' four, so both kinds of line are counted.
    EXPECT_EQ(log.Count("  T.Numbers["), 257);  // the head and 256 elements
    EXPECT_EQ(log.Count("T.Numbers[255] = 255"), 1);
    EXPECT_EQ(log.Count("T.Numbers[256]"), 0);
    EXPECT_EQ(log.Count("     ... (44 more)"), 1);

    LogCapture limited;
    // The limit of 2 applies in place of 256: two elements are written and 300 - 2 = 298 are left
    // for the note. The prefix comes before the indent on every line.
    DumpProperties(Property::ForObject(twig).Resolve(String::Wrap("Numbers")), 2, String::Wrap("> "));
    EXPECT_EQ(limited.Lines(), (std::vector<std::string>{
                                   "> T.Numbers[300] = [",
                                   ">   T.Numbers[0] = 0",
                                   ">   T.Numbers[1] = 1",
                                   ">    ... (298 more)",
                                   "> ]",
                               }));
}

TEST(PropertyDump, StopsAtACycle) {
    Ref<Twig> a = MakeTwig("A");
    Ref<Twig> b = MakeTwig("B");
    a->next = b.Get();
    b->next = a.Get();
    LogCapture log;
    DumpObject(a);
    // The object a is still being written when b leads back to it, so it gets a one-line mark in
    // place of its members.
    EXPECT_EQ(log.Count("  B.Next = Twig { ... }"), 1);
    // One Name line for A and one for B; a third would mean that an object was written twice.
    EXPECT_EQ(log.Count("Name = "), 2);

    // The next members hold references to each other's objects. Without this line neither count
    // would reach zero when a and b leave scope.
    b->next = nullptr;
}

TEST(PropertyDump, RefGuardReportsAChangedCount) {
    LogCapture log;
    RefGuard::Report("Node", 1, 2);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "**ERR** RefGuard on Node has detected an error: RefCount changed from 1 to 2"}));

    Ref<Twig> twig = MakeTwig("T");
    LogCapture guarded;
    {
        // Locals are destroyed in reverse order, so passing gives up its reference before the
        // guard looks again. The guard sees 1 at both ends and stays silent.
        RefGuard same("Same", twig.Get());
        Ref<Twig> passing = twig;
    }
    // Declared outside the guarded scope, so its reference is still held when the guard ends: the
    // count is 1 at the start and 2 at the end.
    Ref<Twig> kept;
    {
        RefGuard changed("Kept", twig.Get());
        kept = twig;
    }
    EXPECT_EQ(guarded.Lines(), (std::vector<std::string>{
                                   "**ERR** RefGuard on Kept has detected an error: RefCount changed from 1 to 2"}));
}
