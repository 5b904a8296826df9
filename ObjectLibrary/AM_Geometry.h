#pragma once
// Hit tests of non-rectangular editor areas. A control builds a triangle on the
// stack over three points of its own and asks whether the mouse lies inside.
// [main] (editor thread), no shared state.

#include <cstddef>

struct AM_Vertex3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f; // carried along, ignored by the hit tests
};

// A polygon face given by pointers to its vertices (not owned).
class facet {
public:
    virtual ~facet() = default;
    // [main] Whether point lies inside the face.
    virtual bool contains(const AM_Vertex3& point) const = 0;
    virtual std::size_t vertexCount() const = 0;
    // [main] The vertices as a sequence of point pointers.
    virtual const AM_Vertex3* const* verticesBegin() const = 0;
    virtual const AM_Vertex3* const* verticesEnd() const = 0;
};

class triangle : public facet {
public:
    triangle(const AM_Vertex3* a, const AM_Vertex3* b, const AM_Vertex3* c) noexcept : vertices{a, b, c} {}

    // [main] Edge-function test in single precision: inside when the three edge
    // values are all >= 0 or all < 0. With the vertices counter-clockwise in a
    // y-up frame, points on an edge count as inside; clockwise, as outside.
    // A degenerate triangle contains its whole line.
    bool contains(const AM_Vertex3& point) const override;
    std::size_t vertexCount() const override { return 3; }
    const AM_Vertex3* const* verticesBegin() const override { return vertices; }
    const AM_Vertex3* const* verticesEnd() const override { return vertices + 3; }

private:
    const AM_Vertex3* vertices[3]; // A, B, C
};
