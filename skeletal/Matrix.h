#ifndef VELMORAK_SKELETAL_MATRIX_H
#define VELMORAK_SKELETAL_MATRIX_H

#include "skeletal/FileFormats.h"

namespace rv {

// A 4 x 4 single-precision transform, stored row after row: matrix[r][c] is
// row r, column c, and the 16 floats lie in memory as m[0][0], m[0][1], ...
// m[3][3] (the order OpenGL loads matrices in).
//
// The convention, used by the animation reader and by skinning alike:
//   - points are ROW vectors multiplied on the left: (x, y, z, 1) * M, so
//       x' = x*m[0][0] + y*m[1][0] + z*m[2][0] + m[3][0]   (and likewise y', z');
//   - the translation lives in ROW 3: m[3][0], m[3][1], m[3][2] (floats 12, 13, 14);
//   - column 3 is (0, 0, 0, 1) in every matrix the library builds itself;
//   - directions (normals) are transformed the same way without the row-3 term.
//
// No constructor: a matrix holds whatever was read or computed into it.
struct Matrix {
    float matrix[4][4];
};

static_assert(sizeof(Matrix) == kMatrixBytes, "a matrix is exactly the 16 floats of its file record");

}  // namespace rv

#endif
