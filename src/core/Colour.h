#pragma once

// A colour as properties hold it: four floats, red, green, blue, alpha.
struct Colour {
    float r;
    float g;
    float b;
    float a;
};
