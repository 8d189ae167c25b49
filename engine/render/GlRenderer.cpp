#include "engine/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <map>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/Node.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// GLSL ES 3.00 subset: precision qualifiers, in/out, texture(), explicit attribute locations.
const char* kMeshVs = R"(
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = normalize(uNormalMat * aNormal);
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(
precision mediump float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform int uMode;            // 0 lit, 1 unlit, 2 car paint, 3 blob shadow
uniform vec4 uColor;
uniform vec4 uColorB;
uniform vec4 uVinylColor;
uniform sampler2D uMainTex;
uniform sampler2D uVinylTex;
uniform vec4 uMainST;         // scale xy, offset zw
uniform vec4 uVinylST;
uniform float uHasVinyl;
uniform float uGloss;
uniform vec3 uLightDir;       // towards the light
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec4 uPointPos[4];    // xyz position, w range
uniform vec4 uPointColor[4];
uniform int uPointCount;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
    vec4 base = texture(uMainTex, vUv * uMainST.xy + uMainST.zw) * uColor * vColor;
    if (uMode == 3) {
        float d = length(vUv - vec2(0.5)) * 2.0;
        float a = clamp(1.0 - d, 0.0, 1.0);
        fragColor = vec4(uColor.rgb, uColor.a * a * a);
        return;
    }
    if (uMode == 1) { fragColor = base; return; }
    vec3 n = normalize(vNormal);
    if (uMode == 2) {
        float h = clamp(n.y * 0.5 + 0.5, 0.0, 1.0);
        base.rgb = mix(uColorB.rgb, uColor.rgb, h);
        if (uHasVinyl > 0.5) {
            vec4 v = texture(uVinylTex, vUv * uVinylST.xy + uVinylST.zw);
            base.rgb = mix(base.rgb, uVinylColor.rgb * v.rgb, v.a * uVinylColor.a);
        }
    }
    vec3 v = normalize(uEye - vWorld);
    float diff = max(dot(n, uLightDir), 0.0);
    vec3 h = normalize(uLightDir + v);
    float spec = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, uGloss)) * uGloss;
    vec3 light = uAmbient + uLightColor * diff;
    vec3 specular = uLightColor * spec;
    for (int i = 0; i < 4; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
        light += uPointColor[i].rgb * max(dot(n, d / max(dist, 0.001)), 0.0) * att * att;
    }
    vec3 c = base.rgb * light + specular;
    if (uMode == 2) {
        float fres = pow(1.0 - max(dot(n, v), 0.0), 4.0);
        c += vec3(0.35) * fres;
    }
    if (uFogDensity > 0.0) {
        float f = exp(-uFogDensity * length(uEye - vWorld));
        c = mix(uFogColor, c, clamp(f, 0.0, 1.0));
    }
    fragColor = vec4(c, base.a);
}
)";

const char* kUiVs = R"(
precision highp float;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aRectPos;
layout(location = 4) in vec2 aRectHalf;
layout(location = 5) in vec4 aShape;
layout(location = 6) in vec4 aClip;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vRectPos;
out vec2 vRectHalf;
out vec4 vShape;
out vec4 vClip;
out vec2 vPixel;
void main() {
    vUv = aUv;
    vColor = aColor;
    vRectPos = aRectPos;
    vRectHalf = aRectHalf;
    vShape = aShape;
    vClip = aClip;
    vPixel = aPos;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFs = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec2 vRectPos;
in vec2 vRectHalf;
in vec4 vShape;
in vec4 vClip;
in vec2 vPixel;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    if (vPixel.x < vClip.x || vPixel.y < vClip.y || vPixel.x > vClip.z || vPixel.y > vClip.w) discard;
    vec4 c = texture(uTex, vUv) * vColor;
    if (vShape.z > 0.5) {
        float r = vShape.x;
        vec2 q = abs(vRectPos) - vRectHalf + vec2(r);
        float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
        float a = clamp(0.5 - d / vShape.y, 0.0, 1.0);
        if (vShape.z > 1.5) {
            // Radial fill clockwise from the top.
            float ang = atan(vRectPos.x, vRectPos.y);
            float t = (ang < 0.0 ? ang + 6.2831853 : ang) / 6.2831853;
            // A negative amount fills the end of the turn instead of its start.
            if (vShape.w >= 0.0 ? t > vShape.w : t < 1.0 + vShape.w) a = 0.0;
        }
        c.a *= a;
    }
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

GLuint Compile(GLenum type, const char* body) {
    const std::string src = std::string("#version 330 core\n") + body;
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof(log), nullptr, log);
        Log::Error(std::string("[Render] Shader compile failed: ") + log);
    }
    return s;
}

GLuint Link(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof(log), nullptr, log);
        Log::Error(std::string("[Render] Shader link failed: ") + log);
    }
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// GPU objects outlive nothing: once the context is gone (or replaced) their handles are only forgotten.
int g_contextGeneration = 0;
bool g_contextAlive = false;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    int generation = g_contextGeneration;
    ~GpuMesh() {
        if (!g_contextAlive || generation != g_contextGeneration) return;
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
    }
};

struct GpuTexture {
    GLuint id = 0;
    int generation = g_contextGeneration;
    ~GpuTexture() {
        if (g_contextAlive && generation == g_contextGeneration) glDeleteTextures(1, &id);
    }
};

struct MeshVertex {
    float pos[3], nor[3], uv[2], col[4];
};

}  // namespace

struct GlRenderer::Impl {
    GLuint meshProgram = 0, uiProgram = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    std::size_t uiVboSize = 0, uiIboSize = 0;
    GLuint dynVao = 0, dynVbo = 0, dynIbo = 0;
    std::map<std::string, GLint> meshUniforms;
    std::vector<MeshVertex> dynVerts;
    std::vector<std::uint32_t> dynIdx;

    GLint U(const char* name) {
        auto it = meshUniforms.find(name);
        if (it != meshUniforms.end()) return it->second;
        return meshUniforms[name] = glGetUniformLocation(meshProgram, name);
    }

    void Upload(Mesh& mesh) {
        auto gm = std::static_pointer_cast<GpuMesh>(mesh.gpu);
        if (gm && gm->generation != g_contextGeneration) gm.reset(), mesh.gpu.reset();
        if (gm && mesh.gpuVersion == mesh.Version()) return;
        if (!gm) {
            gm = std::make_shared<GpuMesh>();
            glGenVertexArrays(1, &gm->vao);
            glGenBuffers(1, &gm->vbo);
            glGenBuffers(1, &gm->ibo);
            glBindVertexArray(gm->vao);
            glBindBuffer(GL_ARRAY_BUFFER, gm->vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm->ibo);
            SetMeshAttribs();
            mesh.gpu = gm;
        }
        if (mesh.normals.size() != mesh.positions.size()) mesh.RecalculateNormals();
        std::vector<MeshVertex> verts(mesh.positions.size());
        for (std::size_t i = 0; i < verts.size(); ++i) {
            auto& v = verts[i];
            std::memcpy(v.pos, &mesh.positions[i], sizeof(v.pos));
            std::memcpy(v.nor, &mesh.normals[i], sizeof(v.nor));
            glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f);
            glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.0f);
            std::memcpy(v.uv, &uv, sizeof(v.uv));
            std::memcpy(v.col, &c, sizeof(v.col));
        }
        glBindVertexArray(gm->vao);
        glBindBuffer(GL_ARRAY_BUFFER, gm->vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm->ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * 4), mesh.indices.data(),
                     GL_STATIC_DRAW);
        mesh.gpuVersion = mesh.Version();
    }

    static void SetMeshAttribs() {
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

    GLuint Bind(Texture* tex, int unit) {
        if (!tex) tex = Texture::White().get();
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        auto gt = std::static_pointer_cast<GpuTexture>(tex->gpu);
        if (gt && gt->generation != g_contextGeneration) gt.reset(), tex->gpu.reset();
        const bool isAtlas = tex == &UiAtlas::Get().GetTexture();
        if (!gt) {
            gt = std::make_shared<GpuTexture>();
            glGenTextures(1, &gt->id);
            glBindTexture(GL_TEXTURE_2D, gt->id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->Width(), tex->Height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, tex->Pixels().data());
            const bool mip = tex->filter == Texture::Filter::Mipmapped;
            if (mip) glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                            mip ? GL_LINEAR_MIPMAP_LINEAR
                                : (tex->filter == Texture::Filter::Nearest ? GL_NEAREST : GL_LINEAR));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                            tex->filter == Texture::Filter::Nearest ? GL_NEAREST : GL_LINEAR);
            const GLint wrap = tex->wrap == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            tex->gpu = gt;
            tex->gpuVersion = tex->Version();
            if (isAtlas) UiAtlas::Get().ClearDirty();
            return gt->id;
        }
        glBindTexture(GL_TEXTURE_2D, gt->id);
        if (tex->gpuVersion != tex->Version()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            if (isAtlas) {
                UiAtlas& a = UiAtlas::Get();
                if (a.DirtyMin() < a.DirtyMax())
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, a.DirtyMin(), tex->Width(),
                                    a.DirtyMax() - a.DirtyMin(), GL_RGBA, GL_UNSIGNED_BYTE,
                                    tex->Pixels().data() + std::size_t(a.DirtyMin()) * tex->Width() * 4);
                a.ClearDirty();
            } else {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->Width(), tex->Height(), GL_RGBA,
                                GL_UNSIGNED_BYTE, tex->Pixels().data());
                if (tex->filter == Texture::Filter::Mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
            }
            tex->gpuVersion = tex->Version();
        }
        return gt->id;
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
    ContextLost();
}

void GlRenderer::ContextLost() {
    g_contextAlive = false;
    ++g_contextGeneration;
}

bool GlRenderer::Init() {
    ++g_contextGeneration;
    g_contextAlive = true;
    auto& I = *impl_;
    I.meshProgram = Link(kMeshVs, kMeshFs);
    I.uiProgram = Link(kUiVs, kUiFs);
    glGenVertexArrays(1, &I.uiVao);
    glGenBuffers(1, &I.uiVbo);
    glGenBuffers(1, &I.uiIbo);
    glBindVertexArray(I.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, I.uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.uiIbo);
    const GLsizei s = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, s,
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, rectPos)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, rectHalf)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, shape)));
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(UiVertex, clip)));
    glGenVertexArrays(1, &I.dynVao);
    glGenBuffers(1, &I.dynVbo);
    glGenBuffers(1, &I.dynIbo);
    glBindVertexArray(I.dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, I.dynVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.dynIbo);
    Impl::SetMeshAttribs();
    glBindVertexArray(0);
    return glGetError() == GL_NO_ERROR;
}

void GlRenderer::RenderFrame(int width, int height) {
    auto& I = *impl_;
    stats_ = Stats{};
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    auto cameras = Camera::AllSorted();
    if (cameras.empty()) {
        glClearColor(0.08f, 0.09f, 0.13f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Lights once per frame.
    glm::vec3 lightDir = glm::normalize(glm::vec3(0.4f, 0.8f, -0.3f)), lightColor(1.0f);
    float bestIntensity = -1.0f;
    std::vector<const Light*> points;
    for (const Light* l : Light::All()) {
        if (l->type == Light::Type::Directional && l->intensity > bestIntensity) {
            bestIntensity = l->intensity;
            lightDir = -l->GetTransform().Forward();
            lightColor = l->color * l->intensity;
        } else if (l->type == Light::Type::Point && points.size() < 4) {
            points.push_back(l);
        }
    }
    for (Camera* cam : cameras) {
        const glm::vec4 vp = cam->Viewport();
        const int vx = int(vp.x * float(width)), vy = int(vp.y * float(height));
        const int vw = std::max(1, int(vp.z * float(width))), vh = std::max(1, int(vp.w * float(height)));
        glViewport(vx, vy, vw, vh);
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
        GLbitfield clear = 0;
        if (cam->Clear() == Camera::ClearFlags::SolidColor || cam->Clear() == Camera::ClearFlags::Skybox) {
            const glm::vec4 bg = cam->BackgroundColor();
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            clear |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        } else if (cam->Clear() == Camera::ClearFlags::Depth) {
            clear |= GL_DEPTH_BUFFER_BIT;
        }
        glDepthMask(GL_TRUE);
        if (clear) glClear(clear);
        glDisable(GL_SCISSOR_TEST);
        const glm::mat4 viewProj = cam->ProjectionMatrix(float(vw) / float(vh)) * cam->ViewMatrix();
        const glm::vec3 eye = cam->GetTransform().Position();
        glUseProgram(I.meshProgram);
        glUniformMatrix4fv(I.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(I.U("uLightDir"), 1, glm::value_ptr(lightDir));
        glUniform3fv(I.U("uLightColor"), 1, glm::value_ptr(lightColor));
        glUniform3fv(I.U("uAmbient"), 1, glm::value_ptr(RenderSettings::AmbientColor()));
        glUniform3fv(I.U("uEye"), 1, glm::value_ptr(eye));
        glUniform3fv(I.U("uFogColor"), 1, glm::value_ptr(RenderSettings::FogColor()));
        glUniform1f(I.U("uFogDensity"), RenderSettings::FogDensity());
        glm::vec4 pp[4]{}, pc[4]{};
        for (std::size_t i = 0; i < points.size(); ++i) {
            pp[i] = glm::vec4(points[i]->GetTransform().Position(), points[i]->range);
            pc[i] = glm::vec4(points[i]->color * points[i]->intensity, 1.0f);
        }
        glUniform4fv(I.U("uPointPos"), 4, glm::value_ptr(pp[0]));
        glUniform4fv(I.U("uPointColor"), 4, glm::value_ptr(pc[0]));
        glUniform1i(I.U("uPointCount"), int(points.size()));
        glUniform1i(I.U("uMainTex"), 0);
        glUniform1i(I.U("uVinylTex"), 1);

        struct Item {
            MeshRenderer* r;
            std::size_t sub;
            Material* m;
            float dist;
        };
        std::vector<Item> opaque, transparent;
        for (MeshRenderer* r : MeshRenderer::All()) {
            if (!r->GetMesh() || !(cam->CullingMask() & (1u << unsigned(r->GetNode().Layer() & 31))))
                continue;
            const float d = glm::length(r->GetTransform().Position() - eye);
            for (std::size_t s = 0; s < r->GetMesh()->SubMeshCount(); ++s) {
                auto mat = r->GetMaterial(s);
                Material* m = mat ? mat.get() : nullptr;
                (m && m->IsTransparent() ? transparent : opaque).push_back({r, s, m, d});
            }
        }
        std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) { return a.dist < b.dist; });
        std::sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) {
            const int qa = a.m ? a.m->RenderQueue() : 0, qb = b.m ? b.m->RenderQueue() : 0;
            return qa != qb ? qa < qb : a.dist > b.dist;
        });
        auto drawItem = [&](const Item& it) {
            Mesh& mesh = *it.r->GetMesh();
            I.Upload(mesh);
            static const Material fallback("Standard");
            const Material& m = it.m ? *it.m : fallback;
            const std::string& shader = m.Shader();
            int mode = 0;
            if (shader == "Unlit" || shader == "Transparent" || shader == "Particle") mode = 1;
            if (shader == "CarPaint") mode = 2;
            if (shader == "Shadow") mode = 3;
            glUniform1i(I.U("uMode"), mode);
            const glm::vec4 colorA =
                mode == 2 ? m.GetColor("_ColorA", m.GetColor("_Color")) : m.GetColor("_Color");
            glUniform4fv(I.U("uColor"), 1, glm::value_ptr(colorA));
            const glm::vec4 colorB = m.GetColor("_ColorB", colorA * 0.6f);
            glUniform4fv(I.U("uColorB"), 1, glm::value_ptr(colorB));
            const glm::vec4 vinylColor = m.GetColor("_VinylColor", glm::vec4(1.0f));
            glUniform4fv(I.U("uVinylColor"), 1, glm::value_ptr(vinylColor));
            glUniform1f(I.U("uGloss"), m.GetFloat("_Glossiness", mode == 2 ? 0.8f : 0.2f));
            const glm::vec2 ms = m.GetTextureScale("_MainTex"), mo = m.GetTextureOffset("_MainTex");
            glUniform4f(I.U("uMainST"), ms.x, ms.y, mo.x, mo.y);
            const glm::vec2 vs = m.GetTextureScale("_VinylTex"), vo = m.GetTextureOffset("_VinylTex");
            glUniform4f(I.U("uVinylST"), vs.x, vs.y, vo.x, vo.y);
            auto vinyl = m.GetTexture("_VinylTex");
            glUniform1f(I.U("uHasVinyl"), vinyl ? 1.0f : 0.0f);
            I.Bind(m.GetTexture("_MainTex").get(), 0);
            I.Bind(vinyl.get(), 1);
            const glm::mat4 model = it.r->GetTransform().LocalToWorld();
            const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
            glUniformMatrix4fv(I.U("uModel"), 1, GL_FALSE, glm::value_ptr(model));
            glUniformMatrix3fv(I.U("uNormalMat"), 1, GL_FALSE, glm::value_ptr(normalMat));
            if (m.IsTransparent()) {
                const float dest = m.GetFloat("_BlendDest", Material::kBlendOneMinusSrcAlpha);
                glBlendFunc(GL_SRC_ALPHA, dest == Material::kBlendOne ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            }
            const Mesh::SubMesh sm = mesh.GetSubMesh(it.sub);
            glBindVertexArray(std::static_pointer_cast<GpuMesh>(mesh.gpu)->vao);
            glDrawElements(GL_TRIANGLES, GLsizei(sm.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(std::size_t(sm.indexStart) * 4));
            ++stats_.drawCalls;
            stats_.triangles += sm.indexCount / 3;
        };
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Left-handed world (see Camera::ViewMatrix): outward faces wind clockwise on screen.
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        for (const Item& it : opaque) drawItem(it);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        for (const Item& it : transparent) drawItem(it);

        // Lines and particles: camera-facing ribbons and quads in one dynamic buffer.
        I.dynVerts.clear();
        I.dynIdx.clear();
        auto push = [&](glm::vec3 p, glm::vec2 uv, glm::vec4 c) {
            MeshVertex v{};
            std::memcpy(v.pos, &p, sizeof(v.pos));
            v.nor[1] = 1.0f;
            std::memcpy(v.uv, &uv, sizeof(v.uv));
            std::memcpy(v.col, &c, sizeof(v.col));
            I.dynVerts.push_back(v);
        };
        for (LineRenderer* l : LineRenderer::All()) {
            auto pts = l->WorldPositions();
            if (l->loop && pts.size() > 2) pts.push_back(pts.front());
            for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
                const float t0 = float(i) / float(pts.size() - 1), t1 = float(i + 1) / float(pts.size() - 1);
                const glm::vec3 dir = pts[i + 1] - pts[i];
                glm::vec3 side = glm::cross(dir, eye - pts[i]);
                if (glm::length(side) < 1e-6f) continue;
                side = glm::normalize(side);
                const float w0 = glm::mix(l->startWidth, l->endWidth, t0) * 0.5f;
                const float w1 = glm::mix(l->startWidth, l->endWidth, t1) * 0.5f;
                const glm::vec4 c0 = glm::mix(l->startColor, l->endColor, t0),
                                c1 = glm::mix(l->startColor, l->endColor, t1);
                const auto b = std::uint32_t(I.dynVerts.size());
                push(pts[i] - side * w0, {0, 0}, c0);
                push(pts[i] + side * w0, {1, 0}, c0);
                push(pts[i + 1] + side * w1, {1, 1}, c1);
                push(pts[i + 1] - side * w1, {0, 1}, c1);
                I.dynIdx.insert(I.dynIdx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
            }
        }
        const std::size_t lineIndexCount = I.dynIdx.size();
        const glm::vec3 camRight = cam->GetTransform().Right(), camUp = cam->GetTransform().Up();
        std::vector<std::pair<std::size_t, bool>> particleRanges;
        for (ParticleSystem* ps : ParticleSystem::All()) {
            const std::size_t start = I.dynIdx.size();
            for (const auto& p : ps->Particles()) {
                if (!p.alive) continue;
                const float s = ps->SizeOf(p) * 0.5f;
                const glm::vec4 c = ps->ColorOf(p);
                const auto b = std::uint32_t(I.dynVerts.size());
                push(p.position + (-camRight - camUp) * s, {0, 0}, c);
                push(p.position + (camRight - camUp) * s, {1, 0}, c);
                push(p.position + (camRight + camUp) * s, {1, 1}, c);
                push(p.position + (-camRight + camUp) * s, {0, 1}, c);
                I.dynIdx.insert(I.dynIdx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
            }
            particleRanges.push_back({I.dynIdx.size() - start, ps->additive});
        }
        // 3D texts sample the UI atlas: one more range of the same buffer.
        const std::size_t textStart = I.dynIdx.size();
        std::vector<TextMesh::Quad> quads;
        for (TextMesh* t : TextMesh::All()) {
            if (!(cam->CullingMask() & (1u << unsigned(t->GetNode().Layer() & 31)))) continue;
            quads.clear();
            t->BuildQuads(quads);
            for (const auto& q : quads) {
                const auto b = std::uint32_t(I.dynVerts.size());
                push(q.corners[0], {q.uvMin.x, q.uvMin.y}, t->color);
                push(q.corners[1], {q.uvMax.x, q.uvMin.y}, t->color);
                push(q.corners[2], {q.uvMax.x, q.uvMax.y}, t->color);
                push(q.corners[3], {q.uvMin.x, q.uvMax.y}, t->color);
                I.dynIdx.insert(I.dynIdx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
            }
        }
        const std::size_t textCount = I.dynIdx.size() - textStart;
        if (!I.dynIdx.empty()) {
            glBindVertexArray(I.dynVao);
            glBindBuffer(GL_ARRAY_BUFFER, I.dynVbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(I.dynVerts.size() * sizeof(MeshVertex)),
                         I.dynVerts.data(), GL_STREAM_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.dynIbo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(I.dynIdx.size() * 4), I.dynIdx.data(),
                         GL_STREAM_DRAW);
            const glm::mat4 identity(1.0f);
            glUniformMatrix4fv(I.U("uModel"), 1, GL_FALSE, glm::value_ptr(identity));
            const glm::mat3 n3(1.0f);
            glUniformMatrix3fv(I.U("uNormalMat"), 1, GL_FALSE, glm::value_ptr(n3));
            glUniform4f(I.U("uColor"), 1, 1, 1, 1);
            glUniform4f(I.U("uMainST"), 1, 1, 0, 0);
            I.Bind(nullptr, 0);
            glDisable(GL_CULL_FACE);
            if (lineIndexCount) {
                glUniform1i(I.U("uMode"), 1);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDrawElements(GL_TRIANGLES, GLsizei(lineIndexCount), GL_UNSIGNED_INT, nullptr);
                ++stats_.drawCalls;
            }
            std::size_t offset = lineIndexCount;
            for (auto [count, additive] : particleRanges) {
                if (!count) continue;
                // Soft round particles: the blob shader's radial falloff, tinted per vertex.
                glUniform1i(I.U("uMode"), 1);
                glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
                glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(offset * 4));
                offset += count;
                ++stats_.drawCalls;
            }
            if (textCount) {
                glUniform1i(I.U("uMode"), 1);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                I.Bind(&UiAtlas::Get().GetTexture(), 0);
                glDrawElements(GL_TRIANGLES, GLsizei(textCount), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(textStart * 4));
                ++stats_.drawCalls;
            }
        }
        glDepthMask(GL_TRUE);
    }

    // UI over everything.
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    UiSystem::Build(uiBatch_);
    if (!uiBatch_.Indices().empty()) {
        glUseProgram(I.uiProgram);
        glUniform2f(glGetUniformLocation(I.uiProgram, "uScreen"), float(width), float(height));
        glUniform1i(glGetUniformLocation(I.uiProgram, "uTex"), 0);
        glBindVertexArray(I.uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, I.uiVbo);
        const std::size_t vbytes = uiBatch_.Vertices().size() * sizeof(UiVertex);
        const std::size_t ibytes = uiBatch_.Indices().size() * 4;
        if (vbytes > I.uiVboSize) {
            I.uiVboSize = vbytes * 2;
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(I.uiVboSize), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), uiBatch_.Vertices().data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.uiIbo);
        if (ibytes > I.uiIboSize) {
            I.uiIboSize = ibytes * 2;
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(I.uiIboSize), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), uiBatch_.Indices().data());
        for (const UiDrawCommand& cmd : uiBatch_.Commands()) {
            if (!cmd.indexCount) continue;
            I.Bind(cmd.texture, 0);
            glDrawElements(GL_TRIANGLES, GLsizei(cmd.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(std::size_t(cmd.indexStart) * 4));
            ++stats_.drawCalls;
            ++stats_.uiDrawCalls;
        }
    }
    glBindVertexArray(0);
}

bool GlRenderer::ReadPixels(int width, int height, std::vector<unsigned char>& rgb) {
    std::vector<unsigned char> raw(std::size_t(width) * std::size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgb.resize(raw.size());
    const std::size_t row = std::size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgb[std::size_t(y) * row], &raw[std::size_t(height - 1 - y) * row], row);
    return true;
}

}  // namespace engine
