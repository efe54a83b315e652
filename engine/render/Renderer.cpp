#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <utility>

#define STB_EASY_FONT_IMPLEMENTATION
#include <stb_easy_font.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Occluders.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/Shaders.h"
#include "engine/render/UiDrawList.h"

namespace engine {
namespace {

GLuint compile(GLenum type, const std::string& src, std::string* error) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs, bool es, std::string* error, const std::string& defines = {}) {
    GLuint v = compile(GL_VERTEX_SHADER, Renderer::shaderSource(vs, es, defines), error);
    GLuint f = v ? compile(GL_FRAGMENT_SHADER, Renderer::shaderSource(fs, es, defines), error) : 0;
    if (!f) {
        if (v) glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("program: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The sky's dome: unit directions on rings of elevation, dense where the sky's gradient bends at
// the horizon and with one where the ground colour takes over (sin = -1/6), kSkyAround columns
// around. The bands between the lowest and highest ring but one come first, slice by slice (the
// triangles between two columns), so a frame draws only the slices in view; the two caps around
// the poles, which every slice touches, come last and are always drawn.
constexpr float kSkyRingsDeg[] = {-90, -9.594f, -6, -3.5f, -2, -1, -0.4f, 0, 0.4f, 1, 2, 3.5f, 6, 10,
                                  15,  21,  28, 36,    45, 55, 66,   78, 90};
constexpr int kSkyRings = int(std::size(kSkyRingsDeg));
constexpr int kSkyAround = 48;
constexpr int kSkySliceIndices = (kSkyRings - 3) * 6;
constexpr int kSkyCapIndices = 2 * kSkyAround * 6;

std::vector<uint16_t> skyDome(std::vector<Vec3>& directions) {
    directions.clear();
    for (int k = 0; k <= kSkyAround; ++k)
        for (float e : kSkyRingsDeg) {
            const float elevation = glm::radians(e), azimuth = 2 * math::kPi * float(k) / kSkyAround;
            directions.emplace_back(std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
                                    std::cos(elevation) * std::cos(azimuth));
        }
    std::vector<uint16_t> indices;
    const auto band = [&](int k, int r) {
        const auto at = [](int column, int ring) { return uint16_t(column * kSkyRings + ring); };
        indices.insert(indices.end(), {at(k, r), at(k, r + 1), at(k + 1, r + 1), at(k, r), at(k + 1, r + 1), at(k + 1, r)});
    };
    for (int k = 0; k < kSkyAround; ++k)
        for (int r = 1; r + 2 < kSkyRings; ++r) band(k, r);
    for (int k = 0; k < kSkyAround; ++k) {
        band(k, 0);
        band(k, kSkyRings - 2);
    }
    return indices;
}

// Per column of the dome, the sides of the view all its points off the poles lie beyond (bits:
// left, right, bottom, top); a slice whose two columns share a bit is out of sight, as the clipper
// would find.
void skyColumnsOutside(const std::vector<Vec3>& directions, const Mat4& viewProj, const Vec3& eye,
                       std::array<uint8_t, kSkyAround + 1>& outside) {
    for (int k = 0; k <= kSkyAround; ++k) {
        uint8_t all = 0xf;
        for (int r = 1; r + 1 < kSkyRings && all; ++r) {
            const Vec4 p = viewProj * Vec4(eye + directions[size_t(k * kSkyRings + r)], 1);
            all &= uint8_t((p.x < -p.w ? 1 : 0) | (p.x > p.w ? 2 : 0) | (p.y < -p.w ? 4 : 0) | (p.y > p.w ? 8 : 0));
        }
        outside[size_t(k)] = all;
    }
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    // Every triangle's corners share one normal (boxes, wedges, planes): lit at the corners it is
    // lit exactly as per pixel, for less.
    bool flatFaces = false;
};

struct UiGlTexture {
    GLuint tex = 0;
    uint64_t version = ~0ull;
    const UiTexture* source = nullptr;
    int width = 0, height = 0;  // (px) as uploaded
};

void setVec3(GLint loc, const Vec3& v) { glUniform3f(loc, v.x, v.y, v.z); }
void setColor(GLint loc, const Color& c, float scale = 1) { glUniform3f(loc, c.r * scale, c.g * scale, c.b * scale); }

}  // namespace

struct Renderer::Impl {
    bool ready = false;
    // Scene programs: lit per pixel with no shadow map, one tap, four taps; lit per vertex with
    // no map, one tap.
    GLuint scenePrograms[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    GLuint shadowProgram = 0, skyProgram = 0, sunDiscProgram = 0, sunCapProgram = 0, uiProgram = 0, uiPlainProgram = 0,
           uiLabelProgram = 0;
    // Uniform locations by program and name; names are the literals written at the calls, so
    // their addresses tell them apart without building a string per look-up.
    struct UniformKey {
        GLuint program;
        const char* name;
        bool operator==(const UniformKey&) const = default;
    };
    struct UniformKeyHash {
        size_t operator()(const UniformKey& k) const {
            return std::hash<const void*>()(k.name) ^ (size_t(k.program) * 0x9e3779b97f4a7c15ull);
        }
    };
    std::unordered_map<UniformKey, GLint, UniformKeyHash> uniforms;
    std::unordered_map<std::string, uint32_t> meshIds;
    std::vector<GpuMesh> meshes{GpuMesh{}};  // index 0 = none
    std::vector<MeshBounds> bounds{MeshBounds{}};
    // By mesh id, for the meshes filters ask for at level 0; a chain not made yet lists mesh 0.
    std::vector<MeshLods> lods{MeshLods{}};
    // By mesh id: the face planes of closed convex meshes, which hide what lies behind them.
    std::vector<std::vector<Vec4>> solids{{}};
    static constexpr size_t kMaxSolidPlanes = 32;  // a 30-sided cylinder; spheres cost more than they hide
    uint32_t blobMesh = 0;
    GLuint domeVao = 0, domeVbo = 0, domeIbo = 0;
    std::vector<Vec3> domeDirections;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    // Draws can start at any instance (GL 4.2): each mesh's vertex array points at the instance
    // buffer once, and a draw costs the driver no attribute changes to validate.
    bool baseInstance = false;
    ShadowMap shadowMap;
    GLuint emptyVao = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLuint whiteTex = 0;
    std::unordered_map<uint32_t, UiGlTexture> uiTextures;
    UiDrawList overlay;  // debug text, drawn after the UI
    float uiBrightness = 1;  // the screen fade's scale of the UI's colours
    const ShadowMap::DrawFn drawCaster = [this](const DrawBatch& b) { drawBatch(b); };
    int drawCalls = 0;
    long triangles = 0;
    int stateChanges = 0;

    GLint u(GLuint program, const char* name) {
        const UniformKey key{program, name};
        auto it = uniforms.find(key);
        if (it != uniforms.end()) return it->second;
        GLint loc = glGetUniformLocation(program, name);
        uniforms.emplace(key, loc);
        return loc;
    }

    // What a filter's mesh was built from, compared field by field: building its key string for
    // every object every frame cost a few hundred allocations a frame. Heights are told apart by
    // their storage: they are authored, never edited in place.
    struct FilterSeen {
        std::string shape;
        Vec3 size{0.0f};
        float radius = 0, height = 0, tubeRadius = 0;
        int segments = 0, columns = 0, rows = 0;
        const float* heights = nullptr;
        size_t heightCount = 0;
        ResolvedMesh mesh;
        bool same(const MeshFilter& f) const {
            return f.shape == shape && f.size == size && f.radius == radius && f.height == height &&
                   f.tubeRadius == tubeRadius && f.segments == segments && f.columns == columns && f.rows == rows &&
                   f.heights.data() == heights && f.heights.size() == heightCount;
        }
        void take(const MeshFilter& f, const ResolvedMesh& id) {
            shape = f.shape;
            size = f.size;
            radius = f.radius;
            height = f.height;
            tubeRadius = f.tubeRadius;
            segments = f.segments;
            columns = f.columns;
            rows = f.rows;
            heights = f.heights.data();
            heightCount = f.heights.size();
            mesh = id;
        }
    };
    std::unordered_map<const MeshFilter*, FilterSeen> filtersSeen;

    ResolvedMesh meshFor(const MeshFilter& f) {
        auto [seen, added] = filtersSeen.try_emplace(&f);
        if (!added && seen->second.same(f)) return seen->second.mesh;
        MeshFilter unit;
        Vec3 stretch(1.0f);
        const ResolvedMesh id = f.unitShape(unit, stretch) ? ResolvedMesh(meshForKey(unit), stretch)
                                                           : ResolvedMesh(meshForKey(f));
        seen->second.take(f, id);
        // Filters come and go with objects; a table that outgrows the live ones starts over.
        if (filtersSeen.size() > 4 * meshIds.size() + 4096) filtersSeen.clear();
        return id;
    }

    // The filter's mesh at level 0, with its coarser levels made and listed the first time.
    uint32_t meshForKey(const MeshFilter& f) {
        const uint32_t id = meshAt(f, 0);
        if (id == 0 || lods[id].mesh[0] != 0) return id;
        MeshLods& chain = lods[id];
        chain.mesh[0] = id;
        chain.error[0] = f.lodError(0);
        chain.errorAxes = f.lodErrorAxes();
        const int levels = std::min(f.lodLevels(), int(chain.mesh.size()));
        for (int level = 1; level < levels; ++level) {
            const uint32_t coarser = meshAt(f, level);
            if (coarser == 0) break;
            lods[id].mesh[size_t(level)] = coarser;  // meshAt may have grown `lods`
            lods[id].error[size_t(level)] = f.lodError(level);
            lods[id].count = uint32_t(level) + 1;
        }
        return id;
    }

    uint32_t meshAt(const MeshFilter& f, int level) {
        std::string key = f.meshKey(level);
        auto it = meshIds.find(key);
        if (it != meshIds.end()) return it->second;
        const MeshData data = f.build(level);
        uint32_t id = 0;
        if (!data.indices.empty()) {
            id = static_cast<uint32_t>(meshes.size());
            meshes.push_back(upload(data));
            bounds.push_back(boundsOf(data));
            lods.emplace_back();
            solids.push_back(convexPlanes(data, kMaxSolidPlanes));
        }
        meshIds.emplace(std::move(key), id);
        return id;
    }

    static MeshBounds boundsOf(const MeshData& d) {
        if (d.positions.empty()) return {};
        Vec3 lo = d.positions.front(), hi = lo;
        for (const Vec3& p : d.positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        MeshBounds b;
        b.center = (lo + hi) * 0.5f;
        b.halfExtents = (hi - lo) * 0.5f;
        b.radius = 0;
        for (const Vec3& p : d.positions) b.radius = std::max(b.radius, glm::length(p - b.center));
        return b;
    }

    GpuMesh upload(const MeshData& d) {
        GpuMesh m;
        std::vector<float> v;
        v.reserve(d.positions.size() * 8);
        for (size_t i = 0; i < d.positions.size(); ++i) {
            const Vec3 &p = d.positions[i], &n = d.normals[i];
            const Vec2 uv = i < d.uvs.size() ? d.uvs[i] : Vec2(0);
            v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
        }
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * 4), d.indices.data(), GL_STATIC_DRAW);
        m.indexCount = GLsizei(d.indices.size());
        m.flatFaces = !d.indices.empty();
        for (size_t i = 0; m.flatFaces && i + 2 < d.indices.size(); i += 3) {
            const Vec3& n = d.normals[d.indices[i]];
            m.flatFaces = d.normals[d.indices[i + 1]] == n && d.normals[d.indices[i + 2]] == n;
        }
        for (GLuint a = 3; a <= 8; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        if (baseInstance) pointInstances(0);
        glBindVertexArray(0);
        return m;
    }

    void uploadInstances(const std::vector<InstanceData>& inst) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t bytes = inst.size() * sizeof(InstanceData);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan the old storage so the driver need not wait for last frame's draws.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), inst.data());
    }

    // Points the bound vertex array's instance attributes at the instance buffer from instance `first` on.
    void pointInstances(uint32_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t base = size_t(first) * sizeof(InstanceData);
        constexpr GLsizei stride = sizeof(InstanceData);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) + c * 16));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, emissive)));
    }

    void drawBatch(const DrawBatch& b) {
        const GpuMesh& m = meshes[b.mesh];
        glBindVertexArray(m.vao);
        if (baseInstance) {
            glDrawElementsInstancedBaseInstance(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                                GLsizei(b.instanceCount), b.firstInstance);
        } else {
            pointInstances(b.firstInstance);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.instanceCount));
        }
        ++drawCalls;
        ++stateChanges;  // the vertex array
        triangles += long(m.indexCount / 3) * long(b.instanceCount);
    }

    // `labels` tells whether it is a label image (text and shadow: the label program's).
    GLuint uiTexture(uint32_t id, bool* labels = nullptr) {
        if (labels) *labels = false;
        if (id == 0) return whiteTex;
        const UiTexture* src = engine::uiTexture(id);
        if (!src || src->width <= 0 || src->height <= 0 ||
            src->rgba.size() < size_t(src->width) * size_t(src->height) * size_t(src->bytesPerPixel()))
            return whiteTex;
        if (labels) *labels = src->textAndShadow;
        UiGlTexture& t = uiTextures[id];
        if (!t.tex) {
            glGenTextures(1, &t.tex);
            glBindTexture(GL_TEXTURE_2D, t.tex);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        if (t.version != src->version || t.source != src) {
            glBindTexture(GL_TEXTURE_2D, t.tex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // An alpha-only image is one channel read as (1, 1, 1, value): the shader sees what an
            // RGBA atlas gave.
            const bool alpha = src->alphaOnly && !src->textAndShadow;
            const GLenum format = src->textAndShadow ? GL_RG : alpha ? GL_RED : GL_RGBA;
            const int rows = src->changedRowEnd - src->changedRowBegin;
            if (t.source == src && t.version == src->changedSince && t.width == src->width &&
                t.height == src->height && src->changedRowBegin >= 0 && src->changedRowEnd <= src->height) {
                // Only some rows changed since the version held: a label laid down again.
                if (rows > 0)
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, src->changedRowBegin, src->width, rows, format,
                                    GL_UNSIGNED_BYTE,
                                    src->rgba.data() + size_t(src->changedRowBegin) * size_t(src->width) *
                                                           size_t(src->bytesPerPixel()));
            } else {
                glTexImage2D(GL_TEXTURE_2D, 0, src->textAndShadow ? GL_RG8 : alpha ? GL_R8 : GL_RGBA8, src->width,
                             src->height, 0, format, GL_UNSIGNED_BYTE, src->rgba.data());
                const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, white[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
                const GLint* swizzle = alpha ? white : rgba;
                for (GLenum c = 0; c < 4; ++c)  // one channel at a time: GLES has no GL_TEXTURE_SWIZZLE_RGBA
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + c, swizzle[c]);
                const GLint filter = src->nearest ? GL_NEAREST : GL_LINEAR;
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                t.width = src->width;
                t.height = src->height;
            }
            t.version = src->version;
            t.source = src;
        }
        return t.tex;
    }

    // Plain shapes (panels, buttons, bars: most of the UI's pixels) go through a program that reads
    // no texture; text and images through the textured one. A software rasteriser pays for a
    // texture read on every pixel, and for reading back what lies under a blended one: each command
    // is split into runs of one kind, in order, and big opaque stretches of plain shapes are drawn
    // without blending, which gives the same pixels.
    static constexpr float kOpaqueRunArea = 4096;  // (px) a 64 x 64 tile of the rasteriser
    // Plain stretches smaller than this go in the textured draw around them (white texels): a
    // draw and two program changes cost more than the texture reads they would save. A plain
    // command (texture 0: the UI groups its plain shapes so) is drawn plain whatever its size.
    static constexpr float kPlainRunArea = 16384;  // (px)
    void drawUi(const UiDrawList& list, int width, int height) {
        if (list.cmds.empty() || list.vertices.empty()) return;
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(UiVertex)), list.vertices.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * 4), list.indices.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        ++stateChanges;  // the vertex array
        GLuint program = 0;
        auto use = [&](GLuint next) {
            if (program == next) return;
            program = next;
            glUseProgram(program);
            glUniform2f(u(program, "uScreen"), float(width), float(height));
            glUniform1f(u(program, "uBrightness"), uiBrightness);
            if (program != uiPlainProgram) glUniform1i(u(program, "uTexture"), 0);
            ++stateChanges;
        };
        bool blending = true;  // as the UI pass begins
        auto blend = [&](bool on) {
            if (blending == on) return;
            blending = on;
            if (on) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
            ++stateChanges;
        };
        auto textured = [&list](uint32_t index) {
            return list.vertices[list.indices[index]].u >= kUiPlainWhiteUv * 0.5f;
        };
        // A triangle takes its colour from its last vertex (flat shading's provoking vertex).
        auto opaque = [&list](uint32_t index) { return list.vertices[list.indices[index + 2]].a == 255; };
        auto area = [&list](uint32_t index) {
            const UiVertex &a = list.vertices[list.indices[index]], &b = list.vertices[list.indices[index + 1]],
                           &c = list.vertices[list.indices[index + 2]];
            return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        };
        auto draw = [&](uint32_t first, uint32_t last) {
            glDrawElements(GL_TRIANGLES, GLsizei(last - first), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(size_t(first) * 4));
            ++drawCalls;
            triangles += long((last - first) / 3);
        };
        // A stretch of plain triangles, its big opaque parts without blending.
        auto drawPlain = [&](uint32_t first, uint32_t last) {
            use(uiPlainProgram);
            uint32_t pending = first;  // first triangle not drawn yet
            for (uint32_t at = first; at < last;) {
                uint32_t stretch = at;
                float covered = 0;
                while (stretch < last && opaque(stretch)) covered += area(stretch), stretch += 3;
                if (covered >= kOpaqueRunArea) {
                    if (pending < at) {
                        blend(true);
                        draw(pending, at);
                    }
                    blend(false);
                    draw(at, stretch);
                    pending = stretch;
                }
                at = stretch == at ? at + 3 : stretch;
            }
            if (pending < last) {
                blend(true);
                draw(pending, last);
            }
        };
        GLuint boundUiTexture = ~0u;
        for (const UiDrawCmd& c : list.cmds) {
            if (c.indexCount == 0 || size_t(c.firstIndex) + c.indexCount > list.indices.size()) continue;
            const uint32_t end = c.firstIndex + c.indexCount / 3 * 3;
            bool valid = true;
            for (uint32_t i = c.firstIndex; i < end && valid; ++i) valid = list.indices[i] < list.vertices.size();
            if (!valid) continue;
            // Triangles from `pending` on go in one draw of the textured program (plain ones read
            // as white there), up to a plain stretch big enough to be worth the plain program.
            uint32_t pending = c.firstIndex;
            auto drawTextured = [&](uint32_t last) {
                if (pending >= last) return;
                bool labels = false;
                const GLuint t = uiTexture(c.texture, &labels);
                use(labels ? uiLabelProgram : uiProgram);
                blend(true);
                if (t != boundUiTexture) {
                    glBindTexture(GL_TEXTURE_2D, t);
                    boundUiTexture = t;
                    ++stateChanges;
                }
                draw(pending, last);
            };
            for (uint32_t at = c.firstIndex; at < end;) {
                if (textured(at)) {
                    at += 3;
                    continue;
                }
                uint32_t stretchEnd = at;
                float covered = 0;
                while (stretchEnd < end && !textured(stretchEnd)) covered += area(stretchEnd), stretchEnd += 3;
                if (covered >= kPlainRunArea || c.texture == 0) {
                    drawTextured(at);
                    drawPlain(at, stretchEnd);
                    pending = stretchEnd;
                }
                at = stretchEnd;
            }
            drawTextured(end);
        }
        blend(true);
    }
};

std::string Renderer::shaderSource(const char* body, bool es, const std::string& defines) {
    return std::string(es ? "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n"
                          : "#version 330 core\n") +
           defines + body;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    // GL objects go with the context; the context owner destroys it after us.
}

bool Renderer::ready() const { return impl_->ready; }

bool Renderer::init(std::string* error) {
    Impl& m = *impl_;
    if (m.ready) return true;
    const int need = epoxy_is_desktop_gl() ? 33 : 30;
    if (epoxy_gl_version() < need) {
        if (error) *error = epoxy_is_desktop_gl() ? "OpenGL 3.3 is not available" : "OpenGL ES 3.0 is not available";
        return false;
    }
    const bool es = !epoxy_is_desktop_gl();
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        const std::string_view renderer(name);
        flushMidFrame = renderer.find("llvmpipe") != std::string_view::npos ||
                        renderer.find("softpipe") != std::string_view::npos;
    }
    // Per pixel with no, one or four shadow taps; lit per vertex with no or one tap; then for meshes
    // whose faces are flat, lit per vertex and not interpolated, with no, one or four taps.
    const char* variants[8] = {"#define VERTEX_LIT 0\n#define SHADOW_TAPS 0\n", "#define VERTEX_LIT 0\n#define SHADOW_TAPS 1\n",
                               "#define VERTEX_LIT 0\n#define SHADOW_TAPS 4\n", "#define VERTEX_LIT 1\n#define SHADOW_TAPS 0\n",
                               "#define VERTEX_LIT 1\n#define SHADOW_TAPS 1\n",
                               "#define VERTEX_LIT 1\n#define SHADOW_TAPS 0\n#define FLAT_FACES 1\n",
                               "#define VERTEX_LIT 1\n#define SHADOW_TAPS 1\n#define FLAT_FACES 1\n",
                               "#define VERTEX_LIT 1\n#define SHADOW_TAPS 4\n#define FLAT_FACES 1\n"};
    for (int i = 0; i < 8; ++i) {
        m.scenePrograms[i] = link(shaders::kSceneVertex, shaders::kSceneFragment, es, error, variants[i]);
        if (!m.scenePrograms[i]) return false;
    }
    m.shadowProgram = link(shaders::kShadowVertex, shaders::kShadowFragment, es, error);
    if (m.shadowProgram) m.shadowMap.init(m.shadowProgram, m.u(m.shadowProgram, "uLightViewProj"));
    m.skyProgram = m.shadowProgram ? link(shaders::kSkyDomeVertex, shaders::kSkyDomeFragment, es, error,
                                          shaders::kSkyColor)
                                   : 0;
    m.sunDiscProgram = m.skyProgram ? link(shaders::kSunDiscVertex, shaders::kSunDiscFragment, es, error) : 0;
    m.sunCapProgram = m.sunDiscProgram ? link(shaders::kSunDiscVertex, shaders::kSunCapFragment, es, error) : 0;
    m.uiProgram = m.sunCapProgram ? link(shaders::kUiVertex, shaders::kUiFragment, es, error) : 0;
    m.uiPlainProgram = m.uiProgram ? link(shaders::kUiVertex, shaders::kUiPlainFragment, es, error) : 0;
    m.uiLabelProgram = m.uiPlainProgram ? link(shaders::kUiLabelVertex, shaders::kUiLabelFragment, es, error) : 0;
    if (!m.uiLabelProgram) return false;
    m.baseInstance = !es && (epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_base_instance"));
    glGenBuffers(1, &m.instanceVbo);  // before any mesh: their vertex arrays point at it
    m.blobMesh = uint32_t(m.meshes.size());
    {
        const MeshData disc = meshes::cylinder(1.0f, 0.002f, 24);
        m.meshes.push_back(m.upload(disc));
        m.bounds.push_back(Impl::boundsOf(disc));
        m.lods.emplace_back();
        m.solids.emplace_back();
    }
    {
        const std::vector<uint16_t> indices = skyDome(m.domeDirections);
        glGenVertexArrays(1, &m.domeVao);
        glBindVertexArray(m.domeVao);
        glGenBuffers(1, &m.domeVbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.domeVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.domeDirections.size() * sizeof(Vec3)), m.domeDirections.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
        glGenBuffers(1, &m.domeIbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.domeIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
    }
    glGenVertexArrays(1, &m.emptyVao);
    glGenVertexArrays(1, &m.uiVao);
    glBindVertexArray(m.uiVao);
    glGenBuffers(1, &m.uiVbo);
    glGenBuffers(1, &m.uiIbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.uiIbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, sr)));
    glBindVertexArray(0);
    glGenTextures(1, &m.whiteTex);
    glBindTexture(GL_TEXTURE_2D, m.whiteTex);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m.ready = true;
    return true;
}

namespace {

// (1/m) The sun's box spans shadowDistance in mapSize texels (its margin has texels of the same
// size).
float shadowTexelsPerMetre(const SunSetup& sun, int mapSize) {
    return float(mapSize) / std::max(sun.shadowDistance, 1e-3f);
}

Mat4 viewProjOf(const ViewSetup& view, int width, int height) {
    return Camera::projectionMatrix(view.fieldOfView, float(width) / float(height), view.nearClip, view.farClip) *
           Camera::viewMatrix(view.position, view.rotation);
}

void appendQuad(UiDrawList& list, float x0, float y0, float x1, float y1, const uint8_t rgba[4]) {
    const auto base = static_cast<uint32_t>(list.vertices.size());
    list.vertices.push_back({x0, y0, 0, 0, rgba[0], rgba[1], rgba[2], rgba[3]});
    list.vertices.push_back({x1, y0, 0, 0, rgba[0], rgba[1], rgba[2], rgba[3]});
    list.vertices.push_back({x1, y1, 0, 0, rgba[0], rgba[1], rgba[2], rgba[3]});
    list.vertices.push_back({x0, y1, 0, 0, rgba[0], rgba[1], rgba[2], rgba[3]});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(base + i);
}

// The debug line with stb_easy_font, scaled up, as white quads on a dark strip.
void appendText(UiDrawList& list, const std::string& text, int height) {
    if (text.empty()) return;
    static char buffer[64 * 1024];
    const float scale = 2.0f;
    const int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer, sizeof buffer);
    const float w = float(stb_easy_font_width(const_cast<char*>(text.c_str()))) * scale;
    const uint8_t back[4] = {0, 0, 0, 150}, white[4] = {255, 255, 255, 255};
    const float top = float(height) - 6;
    const float lines = float(1 + std::count(text.begin(), text.end(), '\n'));
    appendQuad(list, 4, top - 12 * scale * lines - 6, 12 + w, top, back);
    for (int q = 0; q < quads; ++q) {
        const float* v = reinterpret_cast<const float*>(buffer + q * 64);
        // stb_easy_font: 4 vertices of 16 bytes (x, y, z, colour), y grows down.
        const float x0 = 8 + v[0] * scale, y0 = top - 4 - v[1] * scale;
        const float x1 = 8 + v[8] * scale, y1 = top - 4 - v[9] * scale;
        appendQuad(list, x0, y1, x1, y0, white);
    }
}

}  // namespace

void Renderer::renderFrame(const std::vector<const Scene*>& scenes, int width, int height, uint32_t framebuffer) {
    Impl& m = *impl_;
    if (!m.ready || width <= 0 || height <= 0) return;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    m.drawCalls = 0;
    m.triangles = 0;
    m.stateChanges = 0;
    stats_ = {};
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    // With timePasses every pass ends in a finish, so its figure holds the rasteriser's work too.
    auto passStart = Clock::now();
    auto endPass = [&](RenderPass pass) {
        if (!timePasses) return;
        glFinish();
        const auto now = Clock::now();
        stats_.passMs[size_t(pass)] += ms(passStart, now);
        passStart = now;
    };

    const RenderQuality q = RenderQuality::current();
    queue_.blobMesh = q.blobShadows && !(q.shadowMap && shadowsEnabled) ? m.blobMesh : 0;
    queue_.gatherScene(scenes);
    double queueMs = ms(t0, Clock::now());
    if (viewOverride) {
        if (queue_.views.empty()) queue_.views.push_back(*viewOverride);
        else queue_.views.front() = *viewOverride;
    }
    if (!queue_.views.empty()) lastMainView_ = queue_.views.front();
    EnvironmentSettings env = queue_.environment;
    if (q.drawDistanceScale != 1.0f) {
        for (ViewSetup& v : queue_.views) v.farClip = std::max(v.nearClip * 2, v.farClip * q.drawDistanceScale);
        env.fogStart *= q.drawDistanceScale;
        env.fogEnd *= q.drawDistanceScale;
    }
    const SunSetup& sun = queue_.sun;
    const Vec3 toSun = -glm::normalize(sun.direction);
    // A screen fade leaves `keep` of every pixel (a black overlay of the fader's alpha, in 8 bits
    // as a blend takes it). The programs scale what they write by it, after the clamp a blend
    // would apply first, and the clear colour is scaled: blending is linear in what lies under,
    // so the picture is the overlay's without a full-screen blend that reads every pixel back.
    // The sun's disc, added over the sky, would saturate at white instead of the fade's grey: its
    // square is capped at `keep` after it. Fully black, nothing is drawn at all.
    const float keep = 1.0f - float(std::lround(math::clamp01(queue_.fadeAlpha) * 255)) / 255.0f;
    if (keep <= 0) queue_.views.clear();

    // The target is cleared once the shadow map is drawn: cleared first, a software rasteriser
    // would run the clear on its own when the shadow framebuffer is bound, a whole extra pass.
    // The UI is built first: a menu's opaque backdrop hides the 3D pass, which is then not drawn,
    // and becomes the clear colour instead of a full-screen quad.
    const auto ui0 = Clock::now();
    const UiDrawList* ui = uiDrawSource() ? &uiDrawSource()() : nullptr;
    const double uiBuildMs = ms(ui0, Clock::now());
    const bool uiBackdrop = ui && ui->backdrop && ui->backdrop->width >= float(width) &&
                            ui->backdrop->height >= float(height);
    if (uiBackdrop) queue_.views.clear();
    bool cleared = false;
    auto clearTarget = [&] {
        if (beforeTarget) std::exchange(beforeTarget, nullptr)();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        if (cleared) return;
        glDepthMask(GL_TRUE);
        if (uiBackdrop) {
            const UiBackdrop& b = *ui->backdrop;
            const float k = keep / 255.0f;
            glClearColor(float(b.r) * k, float(b.g) * k, float(b.b) * k, 1);
        } else {
            glClearColor(env.skyHorizon.r * keep, env.skyHorizon.g * keep, env.skyHorizon.b * keep, 1);
        }
        // Without a camera nothing reads the depth buffer this frame.
        glClear(queue_.views.empty() ? GL_COLOR_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cleared = true;
    };
    passStart = Clock::now();

    auto resolve = [&m](const MeshFilter& f) { return m.meshFor(f); };
    bool first = true;
    CullSetup cull;
    cull.bounds = [&m](uint32_t mesh) { return mesh < m.bounds.size() ? m.bounds[mesh] : MeshBounds{}; };
    cull.lods = [&m](uint32_t mesh) {
        MeshLods none;
        none.mesh[0] = mesh;
        return mesh < m.lods.size() && m.lods[mesh].mesh[0] != 0 ? m.lods[mesh] : none;
    };
    if (hideOccluded)
        cull.solid = [&m](uint32_t mesh) {
            return mesh < m.solids.size() ? std::span<const Vec4>(m.solids[mesh]) : std::span<const Vec4>();
        };
    for (const ViewSetup& view : queue_.views) {
        const Mat4 viewProj = viewProjOf(view, width, height);
        // --- shadow map, from the first view only ---
        const bool shadows =
            first && shadowsEnabled && q.shadowMap && q.shadowSamples > 0 && sun.shadows && sun.shadowStrength > 0;
        Mat4 lightViewProj(1.0f);
        ShadowView shadowView;
        if (shadows) {
            shadowView = shadowViewFor(sun, view, q.shadowMapSize);
            lightViewProj = shadowView.boxViewProj();
        }
        cull.cameraViewProj = viewProj;
        cull.shadows = shadows;
        cull.shadowViewProj = lightViewProj;
        cull.pixelsAtOneMetre = float(height) / (2 * std::tan(glm::radians(view.fieldOfView) * 0.5f));
        cull.nearClip = view.nearClip;
        cull.lodTolerance = q.lodTolerance;
        cull.shadowTexelsPerMetre = shadows ? shadowTexelsPerMetre(sun, q.shadowMapSize) : 0.0f;
        const auto q0 = Clock::now();
        queue_.buildDraws(scenes, view, resolve, &cull);
        queueMs += ms(q0, Clock::now());
        m.uploadInstances(queue_.instances);

        GLuint shadowTex = 0;
        if (shadows) {
            m.shadowMap.reuse = keepShadowMap;
            shadowTex = m.shadowMap.update(queue_, shadowView, m.bounds, m.drawCaster, stats_);
            m.stateChanges += std::exchange(m.shadowMap.stateChanges, 0);
            endPass(RenderPass::Shadow);
        }
        const bool clearedBefore = cleared;
        clearTarget();
        if (clearedBefore) {
            // glClear honours the depth write mask, which the previous view's transparent pass left off.
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
        }

        // --- opaque scene ---
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // see Camera::viewMatrix
        const int variant = shadows ? (q.shadowSamples >= 4 ? 2 : q.pixelLighting ? 1 : 4) : q.pixelLighting ? 0 : 3;
        const GLuint p = m.scenePrograms[variant];
        // Flat-faced meshes are lit at their corners, every corner of a face alike: the same light,
        // one normal per face, and nothing for the rasteriser to interpolate.
        constexpr int kFlatTwin[5] = {5, 6, 7, 5, 6};
        const GLuint flat = flatCornerLighting ? m.scenePrograms[kFlatTwin[variant]] : p;
        const Mat4 sampleViewProj = shadows ? shadowView.sampleViewProj() : lightViewProj;
        const float shadowTexel = 1.0f / float(std::max(m.shadowMap.size(), 1));
        // The map wraps around (see ShadowView): the box is [low, low + 1) of it, less the border
        // texels whose filtering would reach across to the box's other side.
        const Vec2 shadowLow = shadows ? shadowView.sampleLow() : Vec2(0);
        const float shadowInset = shadowTexel * (q.shadowSamples >= 4 ? 1.0f : 0.5f);
        const auto setUp = [&](GLuint prog) {
            glUseProgram(prog);
            glUniformMatrix4fv(m.u(prog, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
            glUniformMatrix4fv(m.u(prog, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(sampleViewProj));
            setVec3(m.u(prog, "uToSun"), toSun);
            setColor(m.u(prog, "uSunColor"), sun.color, sun.intensity);
            setColor(m.u(prog, "uAmbientTop"), env.ambient);
            setColor(m.u(prog, "uAmbientBottom"), env.ground, 0.8f);
            setVec3(m.u(prog, "uCameraPos"), view.position);
            setColor(m.u(prog, "uFogColor"), env.fogColor);
            glUniform1f(m.u(prog, "uBrightness"), keep);
            glUniform2f(m.u(prog, "uFogRange"), env.fogStart, env.fogEnd);
            glUniform1f(m.u(prog, "uFogOn"), env.fog ? 1.0f : 0.0f);
            glUniform1f(m.u(prog, "uShadowOn"), shadows ? 1.0f : 0.0f);
            glUniform1f(m.u(prog, "uShadowStrength"), sun.shadowStrength);
            glUniform2f(m.u(prog, "uShadowTexel"), shadowTexel, shadowTexel);
            glUniform4f(m.u(prog, "uShadowBounds"), shadowLow.x + shadowInset, shadowLow.y + shadowInset,
                        shadowLow.x + 1 - shadowInset, shadowLow.y + 1 - shadowInset);
            glUniform1f(m.u(prog, "uShadowBiasScale"), shadows ? shadowView.biasScale() : 1.0f);
            if (shadows) glUniform1i(m.u(prog, "uShadowMap"), 1);
        };
        if (shadows) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadowTex);
            glActiveTexture(GL_TEXTURE0);
            ++m.stateChanges;
        }
        GLuint current = 0;
        GLint litLoc = -1;
        int lit = -1;
        const auto use = [&](GLuint prog) {
            if (current == prog) return;
            setUp(prog);
            m.stateChanges += 3;
            current = prog;
            litLoc = m.u(prog, "uLit");
            lit = -1;
        };
        auto setLit = [&](bool on) {
            if (lit == int(on)) return;
            glUniform1f(litLoc, on ? 1.0f : 0.0f);
            lit = int(on);
        };
        const auto isFlat = [&m](const DrawBatch& b) { return b.mesh < m.meshes.size() && m.meshes[b.mesh].flatFaces; };
        const auto drawOpaque = [&](bool flatOnes) {
            for (const DrawBatch& b : queue_.opaque) {
                if (flat != p && isFlat(b) != flatOnes) continue;
                use(flatOnes ? flat : p);
                setLit(b.lit);
                m.drawBatch(b);
                if (current != p) ++stats_.cornerLitBatches;
            }
            endPass(RenderPass::Opaque);
        };

        const auto drawSky = [&] {
            // --- sky, where nothing nearer was drawn --- (depth test on, no depth writes, no culling:
            // the dome is seen from inside), then the sun's disc added on top
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            glUseProgram(m.skyProgram);
            glUniformMatrix4fv(m.u(m.skyProgram, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
            setVec3(m.u(m.skyProgram, "uEye"), view.position);
            setVec3(m.u(m.skyProgram, "uToSun"), toSun);
            setColor(m.u(m.skyProgram, "uSunColor"), sun.color, sun.intensity);
            setColor(m.u(m.skyProgram, "uTop"), env.skyTop);
            setColor(m.u(m.skyProgram, "uHorizon"), env.skyHorizon);
            setColor(m.u(m.skyProgram, "uGround"), env.ground);
            glUniform1f(m.u(m.skyProgram, "uBrightness"), keep);
            glBindVertexArray(m.domeVao);
            {
                // The slices in view, as runs of consecutive slices (at most two: one may wrap past 0),
                // then the caps.
                std::array<uint8_t, kSkyAround + 1> outside{};
                skyColumnsOutside(m.domeDirections, viewProj, view.position, outside);
                const auto seen = [&](int k) { return (outside[size_t(k)] & outside[size_t(k + 1)]) == 0; };
                for (int k = 0; k < kSkyAround;) {
                    if (!seen(k)) {
                        ++k;
                        continue;
                    }
                    const int first = k;
                    while (k < kSkyAround && seen(k)) ++k;
                    glDrawElements(GL_TRIANGLES, (k - first) * kSkySliceIndices, GL_UNSIGNED_SHORT,
                                   reinterpret_cast<void*>(size_t(first) * kSkySliceIndices * sizeof(uint16_t)));
                    ++m.drawCalls;
                    m.triangles += (k - first) * kSkySliceIndices / 3;
                }
                glDrawElements(GL_TRIANGLES, kSkyCapIndices, GL_UNSIGNED_SHORT,
                               reinterpret_cast<void*>(size_t(kSkyAround) * kSkySliceIndices * sizeof(uint16_t)));
                ++m.drawCalls;
                m.triangles += kSkyCapIndices / 3;
            }
            glBindVertexArray(m.emptyVao);
            glUseProgram(m.sunDiscProgram);
            glUniformMatrix4fv(m.u(m.sunDiscProgram, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
            setVec3(m.u(m.sunDiscProgram, "uEye"), view.position);
            setVec3(m.u(m.sunDiscProgram, "uToSun"), toSun);
            setColor(m.u(m.sunDiscProgram, "uSunColor"), sun.color, sun.intensity * keep);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            ++m.drawCalls;
            m.triangles += 2;
            m.stateChanges += 7;
            if (keep < 1) {
                glUseProgram(m.sunCapProgram);
                glUniformMatrix4fv(m.u(m.sunCapProgram, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
                setVec3(m.u(m.sunCapProgram, "uEye"), view.position);
                setVec3(m.u(m.sunCapProgram, "uToSun"), toSun);
                glUniform1f(m.u(m.sunCapProgram, "uBrightness"), keep);
                glBlendEquation(GL_MIN);
                glDrawArrays(GL_TRIANGLES, 0, 6);
                glBlendEquation(GL_FUNC_ADD);
                ++m.drawCalls;
                m.triangles += 2;
                m.stateChanges += 3;
            }
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            glEnable(GL_CULL_FACE);
            endPass(RenderPass::Sky);
            current = 0;  // the sky's programs came between
        };

        // The flat meshes first (the ground, the track, walls: most of the pixels, few triangles),
        // each nearest first, then the sky behind them, then the round meshes (the bike, the rider:
        // few pixels, most of the triangles), which cover the sky where they stand before it just
        // as they would hide it drawn first. A software rasteriser fills the flat meshes while the
        // rest is set up: the flush comes as early as that allows.
        drawOpaque(true);
        if (flushMidFrame) glFlush();
        drawSky();
        if (flat != p) drawOpaque(false);

        // --- transparent, back to front ---
        if (!queue_.transparent.empty()) {
            use(p);
            glDepthMask(GL_FALSE);  // tested against the opaque scene, not against each other
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            m.stateChanges += 3;
            for (const DrawBatch& b : queue_.transparent) {
                setLit(b.lit);
                m.drawBatch(b);
            }
            endPass(RenderPass::Transparent);
        }
        stats_.batches += int(queue_.opaque.size() + queue_.transparent.size());
        stats_.instances += int(queue_.instances.size());
        stats_.culled += queue_.culled;
        first = false;
    }
    clearTarget();  // no camera: the UI draws over the cleared target

    // --- UI and debug readout, faded with the rest: straight alpha over everything ---
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m.uiBrightness = keep;
    if (ui && keep > 0) {
        if (ui->backdrop && !uiBackdrop) {  // laid out for a smaller screen: its part as a quad
            const UiBackdrop& b = *ui->backdrop;
            const uint8_t rgba[4] = {b.r, b.g, b.b, 255};
            m.overlay.clear();
            appendQuad(m.overlay, 0, 0, b.width, b.height, rgba);
            m.overlay.cmds.push_back({0, 0, uint32_t(m.overlay.indices.size())});
            m.drawUi(m.overlay, width, height);
        }
        m.drawUi(*ui, width, height);
    }
    m.overlay.clear();
    if (keep > 0) appendText(m.overlay, debugText, height);
    if (!m.overlay.indices.empty()) {
        m.overlay.cmds.push_back({0, 0, uint32_t(m.overlay.indices.size())});
        m.drawUi(m.overlay, width, height);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    endPass(RenderPass::Ui);
    if (timePasses) stats_.passMs[size_t(RenderPass::Ui)] += uiBuildMs;

    stats_.drawCalls = m.drawCalls;
    stats_.triangles = m.triangles;
    stats_.stateChanges = m.stateChanges;
    stats_.queueMs = queueMs;
    stats_.cpuMs = ms(t0, Clock::now());
}

void Renderer::finish() const { glFinish(); }

void Renderer::flush() const { glFlush(); }

std::vector<uint32_t> Renderer::shadowMapTexels(int* size) const {
    if (size) *size = impl_->shadowMap.size();
    return impl_->shadowMap.readDepth();
}

std::vector<uint8_t> Renderer::readPixels(int width, int height, uint32_t framebuffer) const {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    if (width <= 0 || height <= 0) return rgba;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom to top; images run top to bottom.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + size_t(y) * row;
        uint8_t* b = rgba.data() + size_t(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return rgba;
}

}  // namespace engine
