// A node offers a message it does not handle itself to its parts, from the
// last to the first, until one takes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NodeTesting.h"
#include "SceneTesting.h"
#include "scene/Message.h"

namespace {

std::vector<std::string>& Offered() {
    static std::vector<std::string> offered;
    return offered;
}

void NoteOffer(TestPart* part, Message*) {
    Offered().push_back(std::string(part->name.Text(), static_cast<size_t>(part->name.Length())));
}

}  // namespace

TEST(NodeMessages, PartsAreOfferedTheMessageLastToFirstUntilOneTakesIt) {
    const struct {
        int32_t takes[3];  // first, second, third part
        int32_t result;
        std::vector<std::string> offered;
    } cases[] = {
        {{0, 0, 0}, 0, {"third", "second", "first"}},
        {{1, 1, 0}, 1, {"third", "second"}},
        {{1, 1, 1}, 1, {"third"}},
        {{1, 0, 0}, 1, {"third", "second", "first"}},
    };
    for (const auto& c : cases) {
        Ref<Node> node = MakeNode("Holder");
        const char* const names[] = {"first", "second", "third"};
        for (int i = 0; i < 3; ++i) {
            TestPart* part = new TestPart();
            part->name = String::Wrap(names[i]);
            part->takes = c.takes[i];
            part->onReceive = &NoteOffer;
            node->AddComponent(part, true);
        }
        Offered().clear();
        Message custom(40, nullptr, node);
        EXPECT_EQ(node->Receive(&custom), c.result);
        EXPECT_EQ(Offered(), c.offered);
    }
}
