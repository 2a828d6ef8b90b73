"""A small skinned glTF figure written by the tests: a box of one solid,
untextured colour on two bones (hip, chest), with one unnamed clip that bends
the chest. rvconvert makes a colour image for such a material."""

import base64
import json
import struct


def write_box_figure(path, colour):
    """Writes the figure to `path`; `colour` is its base colour, (r, g, b) in 0..255."""
    # The six faces of a box 1 wide, 2 high and 0.6 deep, standing on y = 0,
    # each with its own four corners so that every face has its normal.
    x, z = 0.5, 0.3
    faces = [((1, 0, 0), [(x, 0, -z), (x, 2, -z), (x, 2, z), (x, 0, z)]),
             ((-1, 0, 0), [(-x, 0, z), (-x, 2, z), (-x, 2, -z), (-x, 0, -z)]),
             ((0, 1, 0), [(-x, 2, -z), (-x, 2, z), (x, 2, z), (x, 2, -z)]),
             ((0, -1, 0), [(-x, 0, z), (-x, 0, -z), (x, 0, -z), (x, 0, z)]),
             ((0, 0, 1), [(-x, 0, z), (x, 0, z), (x, 2, z), (-x, 2, z)]),
             ((0, 0, -1), [(x, 0, -z), (-x, 0, -z), (-x, 2, -z), (x, 2, -z)])]
    pos, nrm, idx, joints = [], [], [], []
    for normal, corners in faces:
        base = len(pos) // 3
        for c in corners:
            pos += c
            nrm += normal
            joints += [0 if c[1] < 1 else 1, 0, 0, 0]  # the upper half on the chest
        idx += [base, base + 1, base + 2, base, base + 2, base + 3]
    count = len(pos) // 3
    weights = [1, 0, 0, 0] * count
    ibm = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] + [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1]
    times = [0.0, 0.5, 1.0]
    rots = [0, 0, 0, 1, 0, 0, 0.1305262, 0.9914449, 0, 0, 0, 1]
    parts = [struct.pack(f"<{len(pos)}f", *pos), struct.pack(f"<{len(nrm)}f", *nrm),
             struct.pack(f"<{len(idx)}H", *idx), struct.pack(f"<{len(joints)}B", *joints),
             struct.pack(f"<{len(weights)}f", *weights), struct.pack("<32f", *ibm),
             struct.pack("<3f", *times), struct.pack("<12f", *rots)]
    data, views = b"", []
    for p in parts:
        views.append({"buffer": 0, "byteOffset": len(data), "byteLength": len(p)})
        data += p + b"\0" * (-len(p) % 4)
    accessors = [
        {"bufferView": 0, "componentType": 5126, "count": count, "type": "VEC3",
         "min": [-x, 0, -z], "max": [x, 2, z]},
        {"bufferView": 1, "componentType": 5126, "count": count, "type": "VEC3"},
        {"bufferView": 2, "componentType": 5123, "count": len(idx), "type": "SCALAR"},
        {"bufferView": 3, "componentType": 5121, "count": count, "type": "VEC4"},
        {"bufferView": 4, "componentType": 5126, "count": count, "type": "VEC4"},
        {"bufferView": 5, "componentType": 5126, "count": 2, "type": "MAT4"},
        {"bufferView": 6, "componentType": 5126, "count": 3, "type": "SCALAR", "min": [0], "max": [1]},
        {"bufferView": 7, "componentType": 5126, "count": 3, "type": "VEC4"}]
    doc = {
        "asset": {"version": "2.0"},
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
        "bufferViews": views, "accessors": accessors,
        "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [c / 255 for c in colour] + [1],
                                                "metallicFactor": 0}}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "JOINTS_0": 3, "WEIGHTS_0": 4},
                                    "indices": 2, "material": 0}]}],
        "skins": [{"joints": [1, 2], "inverseBindMatrices": 5, "skeleton": 1}],
        "nodes": [{"mesh": 0, "skin": 0}, {"name": "hip", "children": [2]},
                  {"name": "chest", "translation": [0, 1, 0]}],
        "scenes": [{"nodes": [0, 1]}], "scene": 0,
        "animations": [{"channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}],
                        "samplers": [{"input": 6, "output": 7, "interpolation": "LINEAR"}]}]}
    with open(path, "w") as f:
        json.dump(doc, f)
