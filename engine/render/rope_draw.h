// Rope meshes (the simulator's impostors and tubes) as renderer meshes. The copy
// reuses the target's storage, so a rope redrawn every frame allocates nothing
// once its particle count settles.
#pragma once

#include "engine/render/mesh.h"
#include "engine/rope/rope_mesh.h"

namespace engine {

// Positions, normals, uvs, colours and indices as they are; each vertex's particle
// radius goes to uv2.x, where the impostor shader reads it. Marks the mesh dynamic.
void CopyToMesh(const RopeMesh& source, Mesh* target);

}  // namespace engine
