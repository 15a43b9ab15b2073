#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "GameTesting.h"
#include "core/Ref.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/objects/Token.h"
#include "geometry/Box.h"
#include "geometry/Curve.h"
#include "object/Property.h"
#include "physics/L2dRigidBody.h"
#include "scene/Node.h"

// A module tree with the game's kinds and a root module that holds hole
// templates ("Templates") and holes ("Holes").
class HoleFiles : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        GameKinds::RegisterAll();
        for (const char* path : {kRootTemplates, kRootHoles}) {
            std::filesystem::create_directories(folder + path);
        }
    }

    // A template file, written before the modules load.
    void WriteTemplate(const std::string& name, const std::string& text) {
        Write(std::string(kRootTemplates) + name + ".cog", text);
    }

    static constexpr const char* kRootTemplates = "app/native/Resources/Templates/";
    static constexpr const char* kRootHoles = "app/native/Resources/Holes/";
};

// A node of the name at the place, put under the parent when one is given.
inline Ref<Node> NamedNode(const char* name, const Vector& at = {0.0f, 0.0f, 0.0f}, Node* parent = nullptr) {
    Ref<Node> node = new Node();
    node->SetName(String::Copy(name));
    if (at.x != 0.0f || at.y != 0.0f || at.z != 0.0f) {
        node->PlaceLocal(nullptr, at);
    }
    if (parent) {
        node->SetParent(parent, ParentMode::kKeepLocal, nullptr);
    }
    return node;
}

// A node of the name carrying a box of the size centred at the point.
inline Ref<Node> BoxNode(const char* name, const Vector& centre, float width, float height) {
    Ref<Node> node = NamedNode(name);
    Box* box = new Box(width, height, 1.0f, false);
    box->centre = centre;
    node->AddComponent(box, true);
    return node;
}

// A node with a solver body of mass 1, flags added, placed at the point.
inline Ref<Node> BodyNode(const char* name, const Vector& at, uint32_t flags = 0, Node* parent = nullptr) {
    Ref<Node> node = NamedNode(name, at, parent);
    L2dRigidBody* body = new L2dRigidBody();
    node->AddComponent(body, true);
    Property::ForObject(body).Resolve(String::Wrap("Mass")).SetReal(1.0f);
    body->physicsFlags |= flags;
    return node;
}

// A template hole's file text holding nodes of the names (a name beginning
// "Token" makes a token), with the template it names itself.
inline std::string TemplateText(const std::vector<std::string>& names, const std::string& inner = "") {
    std::string text = "<Hole id=\"0\">\n";
    if (!inner.empty()) {
        text += "\t<Template>" + inner + "</Template>\n";
    }
    text += "\t<Kids length=\"" + std::to_string(names.size()) + "\">\n";
    int id = 1;
    for (const std::string& name : names) {
        const char* cls = name.rfind("Token", 0) == 0 ? "Token" : "Node";
        text += "\t\t<" + std::string(cls) + " id=\"" + std::to_string(id++) + "\">\n\t\t\t<Name>" + name +
                "</Name>\n\t\t</" + cls + ">\n";
    }
    return text + "\t</Kids>\n</Hole>\n";
}

// A String as text; "" for the empty one.
inline std::string Str(const String& text) {
    return text.Text() ? std::string(text.Text()) : std::string();
}

// A vector's components, for comparing and printing.
inline std::vector<float> Xyz(const Vector& v) {
    return {v.x, v.y, v.z};
}

// The names of the hole's kids, in kid order.
inline std::vector<std::string> KidNames(Hole* hole) {
    std::vector<std::string> names;
    for (const Ref<Node>& kid : hole->GetKids()) {
        names.push_back(kid->GetName().Text());
    }
    return names;
}

inline std::vector<std::string> TokenNames(Hole* hole) {
    std::vector<std::string> names;
    for (const Ref<Token>& token : hole->Tokens()) {
        names.push_back(token->GetName().Text());
    }
    return names;
}

// A hand edit that the reader reads on past, with a line of its own: a
// hole file holding one is read only in part.
struct HoleFileEdit {
    const char* what;
    const char* text;
    // Above the root, or on a line of its own before the second node.
    enum Where { kAbove, kAmongNodes } where;
};

inline const HoleFileEdit kHoleFileEdits[] = {
    {"an empty root above the hole's", "<Hole id=\"0\">\n</Hole>\n", HoleFileEdit::kAbove},
    {"a root holding a word above the hole's", "<Hole id=\"0\">x</Hole>\n", HoleFileEdit::kAbove},
    {"a \"<\" before a digit among the nodes", "<1\n", HoleFileEdit::kAmongNodes},
    {"a node of a class no one knows", "\t\t<Nobody id=\"9\">\n\t\t</Nobody>\n", HoleFileEdit::kAmongNodes},
};

// The hole file of the nodes Rock and Reed, edited so.
inline std::string HandEditedHoleText(const HoleFileEdit& edit) {
    std::string text = TemplateText({"Rock", "Reed"});
    return text.insert(edit.where == HoleFileEdit::kAbove ? 0 : text.find("\t\t<Node id=\"2\""), edit.text);
}
