#pragma once

class Container;
class Node;
class Object;
class Property;

// The node itself when it is a container, else the nearest container above
// it; null when there is none.
Container* NearestContainer(Node* node);

// The object a single-reference property refers to, null for any other
// property; a description without an owner (a class record) stands for the
// handle's object itself.
Object* ReferredObject(const Property& p);

// The commands about scene objects, in their places at the head of the
// library (New first, Edit last).
void RegisterObjectCommands();
// Key, registered in its place among them.
void RegisterKeyCommand();
