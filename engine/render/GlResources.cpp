/*
 * Keeps the GPU side of meshes and textures in step with their CPU data and builds shader
 * programs. UploadMesh and BindTexture hang a handle object on the mesh or texture, compare its
 * stored version with the current one and upload only on a difference. Each handle also remembers
 * the context generation it was made in; BeginContext and EndContext advance that number, which
 * turns older handles stale. A stale handle is dropped without a GL delete and made anew on next
 * use. SetEsContext must come before the first BuildProgram, since it decides the version line.
 */
#include "engine/render/GlResources.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/UiAtlas.h"

namespace engine::gl {
namespace {

// Both the start and the end of a context raise this, so a handle is valid only while its own
// number equals it and g_alive is true.
int g_generation = 0;
bool g_alive = false;
bool g_es = false;

// Held through the mesh's `gpu` pointer, so it dies with the mesh or when UploadMesh finds it
// stale. The generation is taken at construction.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::size_t vboBytes = 0, iboBytes = 0;  // what the buffers hold room for
    int generation = g_generation;
    ~GpuMesh() {
        // GL reuses handle numbers, so deleting an old one in a newer context could destroy an
        // unrelated object; with no context the calls are not allowed at all.
        if (!g_alive || generation != g_generation) return;
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
    }
};

struct GpuTexture {
    GLuint id = 0;
    int generation = g_generation;
    ~GpuTexture() {
        if (g_alive && generation == g_generation) glDeleteTextures(1, &id);
    }
};

// Returns 0 after logging when compilation fails. `body` must not have its own #version, because
// that directive has to come first in the source and is added here.
GLuint Compile(const std::string& what, GLenum type, const char* body) {
    const std::string src = std::string(g_es ? "#version 300 es\n" : "#version 330 core\n") + body;
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Longer logs are cut to 2047 characters and the terminator.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof(log), nullptr, log);
        Log::Error("[Render] Shader " + what + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                   " does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// 16 model floats and 9 normal floats make 100 bytes per instance.
constexpr GLsizei kInstanceStride = sizeof(InstanceData);

}  // namespace

void SetEsContext(bool es) {
    g_es = es;
}
bool IsEsContext() {
    return g_es;
}

void BeginContext() {
    ++g_generation;
    g_alive = true;
}
void EndContext() {
    g_alive = false;
    ++g_generation;
}

// Both stages are compiled before either is checked, so one run logs the errors of both.
GLuint BuildProgram(const std::string& what, const char* vertexBody, const char* fragmentBody) {
    GLuint v = Compile(what, GL_VERTEX_SHADER, vertexBody);
    GLuint f = Compile(what, GL_FRAGMENT_SHADER, fragmentBody);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked for deletion and goes away with the program, so nothing is
    // left to free later.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof(log), nullptr, log);
        Log::Error("[Render] Shader " + what + " does not link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Acts on the bound vertex array and the buffer bound to GL_ARRAY_BUFFER, so both must be set
// first. The vertex is 48 bytes: position at 0, normal at 12, uv at 24, colour at 32.
void SetMeshAttribs() {
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, nor)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, col)));
}

// Starts a draw partway into the instance buffer by moving the pointers, as neither GL 3.3 nor ES
// 3.0 has a base instance draw. For `first` 10 the base is 1000: the matrix columns sit at 1000,
// 1016, 1032 and 1048, the normal columns at 1064, 1076 and 1088.
void PointInstances(std::size_t first) {
    const std::size_t base = first * sizeof(InstanceData);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, model) + c * 16));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, normal) + c * 12));
}

// These constants are read only where the attribute's array is disabled. They belong to the
// context and not to a vertex array, and each c writes one matrix column.
void SetIdentityInstance() {
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttrib4f(4 + c, c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f,
                         c == 3 ? 1.0f : 0.0f);
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttrib3f(8 + c, c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f);
}

// Does not bind the result when the mesh is unchanged, so a caller must bind the returned vertex
// array itself.
GLuint UploadMesh(Mesh& mesh, GLuint instanceBuffer) {
    auto* gm = static_cast<GpuMesh*>(mesh.gpu.get());
    if (gm && gm->generation != g_generation) {
        mesh.gpu.reset();
        gm = nullptr;
    }
    if (gm && mesh.gpuVersion == mesh.Version()) return gm->vao;
    if (!gm) {
        auto made = std::make_shared<GpuMesh>();
        gm = made.get();
        glGenVertexArrays(1, &gm->vao);
        glGenBuffers(1, &gm->vbo);
        glGenBuffers(1, &gm->ibo);
        glBindVertexArray(gm->vao);
        glBindBuffer(GL_ARRAY_BUFFER, gm->vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm->ibo);
        SetMeshAttribs();
        // The pointers capture this buffer when the vertex array is made. A later call with
        // another buffer does not change them; PointInstances does, with that buffer bound.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        for (GLuint a = 4; a <= 10; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        PointInstances(0);
        mesh.gpu = std::move(made);
    }
    // The copy loop reads one normal per position, so the two lists must be equally long.
    if (mesh.normals.size() != mesh.positions.size()) mesh.RecalculateNormals();
    // Meshes that change while the game runs (a car's lamps) are uploaded again: the staging list and
    // the buffers are reused when they are big enough, so that costs no allocation.
    static std::vector<MeshVertex> verts;
    verts.resize(mesh.positions.size());
    for (std::size_t i = 0; i < verts.size(); ++i) {
        auto& v = verts[i];
        std::memcpy(v.pos, &mesh.positions[i], sizeof(v.pos));
        std::memcpy(v.nor, &mesh.normals[i], sizeof(v.nor));
        // Short lists are filled up: with 4 positions and 2 uvs, vertices 2 and 3 get uv 0.
        // Missing colours become white, which leaves a multiplied colour unchanged.
        const glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f);
        const glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.0f);
        std::memcpy(v.uv, &uv, sizeof(v.uv));
        std::memcpy(v.col, &c, sizeof(v.col));
    }
    // The index buffer binding is stored in the bound vertex array, so this mesh's own must be
    // bound before the buffers are.
    glBindVertexArray(gm->vao);
    // Storage grows but is not shrunk for smaller data: with room for 4800 bytes, 2400 are written
    // in place and 9600 allocate anew. Zero bytes empty the buffer and reset the room to 0.
    auto fill = [](GLenum target, std::size_t& room, std::size_t bytes, const void* data) {
        if (bytes > room || bytes == 0) {
            glBufferData(target, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
            room = bytes;
        } else {
            glBufferSubData(target, 0, GLsizeiptr(bytes), data);
        }
    };
    glBindBuffer(GL_ARRAY_BUFFER, gm->vbo);
    fill(GL_ARRAY_BUFFER, gm->vboBytes, verts.size() * sizeof(MeshVertex), verts.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm->ibo);
    // Indices are counted as four bytes each.
    fill(GL_ELEMENT_ARRAY_BUFFER, gm->iboBytes, mesh.indices.size() * 4, mesh.indices.data());
    // Read after the normals are rebuilt, so a version change made there does not cause another
    // upload.
    mesh.gpuVersion = mesh.Version();
    return gm->vao;
}

GLuint BindTexture(Texture* tex, int unit) {
    if (!tex) tex = Texture::White().get();
    // Selected before any bind, so both the upload and the binding land on this unit, which stays
    // active afterwards.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    auto* gt = static_cast<GpuTexture*>(tex->gpu.get());
    if (gt && gt->generation != g_generation) {
        tex->gpu.reset();
        gt = nullptr;
    }
    const bool isAtlas = tex == &UiAtlas::Get().GetTexture();
    if (!gt) {
        auto made = std::make_shared<GpuTexture>();
        gt = made.get();
        glGenTextures(1, &gt->id);
        glBindTexture(GL_TEXTURE_2D, gt->id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const Texture::Compressed* packed = tex->CompressedData();
        if (packed) {
            // Uploaded as stored, each level as made by the content pipeline.
            for (std::size_t l = 0; l < packed->levels.size(); ++l)
                glCompressedTexImage2D(GL_TEXTURE_2D, GLint(l), GLenum(packed->format),
                                       std::max(1, tex->Width() >> l), std::max(1, tex->Height() >> l), 0,
                                       GLsizei(packed->levels[l].size()), packed->levels[l].data());
            // The default maximum is 1000, and a chain that stops early would leave a mipmapped
            // texture incomplete. Five stored levels give 4.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(packed->levels.size()) - 1);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->Width(), tex->Height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, tex->Pixels().data());
        }
        const bool mip = tex->filter == Texture::Filter::Mipmapped;
        if (mip && !packed) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mip ? GL_LINEAR_MIPMAP_LINEAR
                            : (tex->filter == Texture::Filter::Nearest ? GL_NEAREST : GL_LINEAR));
        // Magnification has no mipmap modes, so Mipmapped becomes plain linear here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        tex->filter == Texture::Filter::Nearest ? GL_NEAREST : GL_LINEAR);
        const GLint wrap = tex->wrap == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        tex->gpu = std::move(made);
        tex->gpuVersion = tex->Version();
        // The whole atlas has just been sent, so its pending rows are covered.
        if (isAtlas) UiAtlas::Get().ClearDirty();
        return gt->id;
    }
    glBindTexture(GL_TEXTURE_2D, gt->id);
    // Compressed textures are sent once per context; a new version does not upload them again.
    if (tex->gpuVersion != tex->Version() && !tex->CompressedData()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (isAtlas) {
            UiAtlas& a = UiAtlas::Get();
            // DirtyMax is exclusive: rows 64 to 96 of a 1024 wide atlas send 32 rows starting at
            // byte 262144.
            if (a.DirtyMin() < a.DirtyMax())
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, a.DirtyMin(), tex->Width(), a.DirtyMax() - a.DirtyMin(),
                                GL_RGBA, GL_UNSIGNED_BYTE,
                                tex->Pixels().data() + std::size_t(a.DirtyMin()) * tex->Width() * 4);
            a.ClearDirty();
        } else {
            // Writes into the existing storage, which relies on the size being the same as at the
            // first upload.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->Width(), tex->Height(), GL_RGBA, GL_UNSIGNED_BYTE,
                            tex->Pixels().data());
            // The smaller levels still hold the old picture until they are rebuilt from level 0.
            if (tex->filter == Texture::Filter::Mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
        }
        tex->gpuVersion = tex->Version();
    }
    return gt->id;
}

}  // namespace engine::gl
