/*
 * Describes a rectangle; two are equal when all four numbers match.
 */
#pragma once

struct CGRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const CGRect&) const = default;
};
