#pragma once
// Pre-order walk over an object tree without recursion.
//
// Colour lists, graphic chains and gradients come from GUI scripts and skins
// and can be long, so walks over them keep no stack of their own: they climb
// back up through the parent links.

#include "AudioModulesFrame/ObjectTree/AM_Object.h"

#include <cstdint>

/// [main] Visits start, its subtree and, with withSiblings, its following
/// siblings with their subtrees, in pre-order (a node, then its children,
/// then its next sibling). visit(node) returns true to stop; the node that
/// stopped the walk is returned, null when none did.
template <typename Visit>
AM_Tree* AM_walkForward(AM_Tree* start, bool withSiblings, Visit visit)
{
    AM_Tree* node = start;
    int32_t depth = 0;
    while (node) {
        if (visit(node)) {
            return node;
        }
        if (node->getFirstChild()) {
            node = node->getFirstChild();
            ++depth;
            continue;
        }
        // Climb until a node has a next sibling still inside the walk.
        while (node) {
            if (depth == 0 && !withSiblings) {
                return nullptr;
            }
            if (node->getNextSibling()) {
                node = node->getNextSibling();
                break;
            }
            if (depth == 0) {
                return nullptr;
            }
            node = node->getParent();
            --depth;
        }
    }
    return nullptr;
}
