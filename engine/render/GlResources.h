#pragma once
// GPU copies of meshes and textures and the shader compiler, shared by the renderer's passes. Internal to
// engine/render: only the GL renderer includes it.

#include <epoxy/gl.h>

#include <cstddef>
#include <string>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine::gl {

// Instance data per drawn mesh: the model matrix and the normal matrix, read by attributes 4-10.
struct InstanceData {
    float model[16];
    float normal[9];
};

struct MeshVertex {
    float pos[3], nor[3], uv[2], col[4];
};

// The #version line for the running context: "#version 300 es" on GLES, "#version 330 core" else.
void SetEsContext(bool es);
bool IsEsContext();

// Compiles and links; 0 (logged with `what`) when either fails.
GLuint BuildProgram(const std::string& what, const char* vertexBody, const char* fragmentBody);

// Context lifetime: handles made under an earlier context are forgotten, never deleted.
void BeginContext();
void EndContext();

// Uploads `mesh` when it is new or changed; returns its vertex array (attributes 0-3 from the mesh,
// 4-10 from `instanceBuffer` with divisor 1, pointed at offset 0 until PointInstances moves them).
GLuint UploadMesh(Mesh& mesh, GLuint instanceBuffer);
// Points attributes 4-10 of the bound vertex array at instance `first` of the bound instance buffer.
void PointInstances(std::size_t first);
// Gives disabled instance attributes an identity model and normal matrix (for the dynamic buffers).
void SetIdentityInstance();
void SetMeshAttribs();

// Binds `texture` (white when null) to `unit`, uploading it when new or changed.
GLuint BindTexture(Texture* texture, int unit);

}  // namespace engine::gl
