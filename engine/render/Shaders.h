#pragma once
// GLSL bodies, kept to what both GLSL 3.30 core and GLSL ES 3.00 accept: explicit attribute and
// output locations, no binding layouts, no implicit int/float conversions.
namespace engine::shaders {

// Instance attributes: 3..6 model matrix columns, 7 colour, 8 emissive.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmissive;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
// Per instance, so the same at every corner: flat, the rasteriser need not interpolate them.
flat out vec4 vColor;
#if SHADOW_TAPS > 0
// The sun's view is orthographic: w is 1, so three coordinates say it all.
out vec3 vShadow;
#endif
#if VERTEX_LIT
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbientTop;
uniform vec3 uAmbientBottom;
uniform float uLit;
// FLAT_FACES 1: the mesh's faces are flat, so all of a triangle's corners are lit alike and the
// rasteriser need not interpolate their light.
#if defined(FLAT_FACES) && FLAT_FACES
#define FACE flat
#else
#define FACE
#endif
FACE out vec3 vLitColor;  // ambient and emissive; the sun too when there is no shadow to take it away
#if SHADOW_TAPS > 0
FACE out vec3 vSunColor;  // what the sun adds where nothing shades it
FACE out float vNdl;
#endif
#else
out vec3 vNormal;
flat out vec3 vEmissive;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    mat3 m3 = mat3(model);
    vWorld = world.xyz;
    vColor = iColor;
#if SHADOW_TAPS > 0
    vShadow = (uLightViewProj * world).xyz;
#endif
#if VERTEX_LIT
    // Lit at the corners: faces of the boxy course come out as lit per pixel, curved parts shade a
    // little flatter; only the shadow is looked up per pixel.
    vec3 ambient = vec3(1.0), sun = vec3(0.0);
    float ndl = 1.0;
    if (uLit > 0.5) {
        vec3 n = normalize(transpose(inverse(m3)) * aNormal);
        ndl = max(dot(n, uToSun), 0.0);
        ambient = mix(uAmbientBottom, uAmbientTop, n.y * 0.5 + 0.5);
        sun = uSunColor * ndl;
    }
#if SHADOW_TAPS > 0
    vLitColor = iColor.rgb * ambient + iEmissive.rgb;
    vSunColor = iColor.rgb * sun;
    vNdl = ndl;
#else
    vLitColor = iColor.rgb * (ambient + sun) + iEmissive.rgb;
#endif
#else
    vNormal = transpose(inverse(m3)) * aNormal;
    vEmissive = iEmissive.rgb;
#endif
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
flat in vec4 vColor;
#if SHADOW_TAPS > 0
in vec3 vShadow;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform vec4 uShadowBounds;  // the sun's box in the map, which wraps around: low x, y, high x, y
uniform float uShadowBiasScale;  // the biases passed in are shares of a 300 m deep range: this one's worth
uniform sampler2DShadow uShadowMap;
#endif
#if VERTEX_LIT
#if defined(FLAT_FACES) && FLAT_FACES
#define FACE flat
#else
#define FACE
#endif
FACE in vec3 vLitColor;
#if SHADOW_TAPS > 0
FACE in vec3 vSunColor;
FACE in float vNdl;
#endif
#else
in vec3 vNormal;
flat in vec3 vEmissive;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbientTop;
uniform vec3 uAmbientBottom;
uniform float uLit;
#endif
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uFogOn;
uniform float uBrightness;  // 1, or what a screen fade leaves
layout(location = 0) out vec4 fragColor;

// SHADOW_TAPS (0, 1 or 4) is defined by the renderer per program: with no shadow map there is
// nothing to sample, and the tier decides how soft the edge is worth paying for.
float sunVisibility(float bias) {
#if SHADOW_TAPS == 0
    return 1.0;
#else
    vec3 p = vShadow * 0.5 + 0.5;
    if (uShadowOn < 0.5 || any(lessThanEqual(p.xy, uShadowBounds.xy)) || any(greaterThanEqual(p.xy, uShadowBounds.zw)) ||
        p.z >= 1.0)
        return 1.0;
    p.z -= bias * uShadowBiasScale;
#if SHADOW_TAPS == 1
    float s = texture(uShadowMap, p);
#else
    float s = 0.0;
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2( 0.5, -0.5) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.5,  0.5) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2( 0.5,  0.5) * uShadowTexel, p.z));
    s *= 0.25;
#endif
    return 1.0 - uShadowStrength * (1.0 - s);
#endif
}

void main() {
#if VERTEX_LIT
#if SHADOW_TAPS > 0
    vec3 color = vLitColor + vSunColor * sunVisibility(0.0005 + 0.002 * (1.0 - vNdl));
#else
    vec3 color = vLitColor;
#endif
#else
    vec3 color = vColor.rgb;
    if (uLit > 0.5) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, uToSun), 0.0);
        float bias = 0.0005 + 0.002 * (1.0 - ndl);
        vec3 ambient = mix(uAmbientBottom, uAmbientTop, n.y * 0.5 + 0.5);
        float sun = ndl > 0.0 ? ndl * sunVisibility(bias) : 0.0;
        color = vColor.rgb * (ambient + uSunColor * sun);
    }
    color += vEmissive;
#endif
    float d = length(vWorld - uCameraPos);
    float fog = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0) * uFogOn;
    // Clamped before the fade scales it, as the target would clamp it before a fade's blend.
    fragColor = vec4(min(mix(color, uFogColor, fog), vec3(1.0)) * uBrightness, vColor.a);
}
)";

inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0));
}
)";

inline constexpr const char* kShadowFragment = R"(
void main() {}
)";

// The sky's colour for a view direction without the sun's disc: the gradient and the sun's halo,
// which change slowly across the screen.
inline constexpr const char* kSkyColor = R"(
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
vec3 skyColor(vec3 dir) {
    vec3 c;
    if (dir.y >= 0.0)
        c = mix(uHorizon, uTop, pow(dir.y, 0.6));
    else
        c = mix(uHorizon, uGround, min(-dir.y * 6.0, 1.0));
    // s^12 and s^800 by squaring: a software rasteriser pays two polynomials for every pow, and
    // the sky covers a third of the screen.
    float s = max(dot(dir, uToSun), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    return c + uSunColor * (s8 * s4 * 0.18);
}
)";

// The sky, drawn after the opaque geometry: a dome of rings around the eye at the far plane with a
// less-or-equal depth test, so only uncovered pixels pay for it, and coloured at its corners, so a
// pixel costs an interpolated colour. The rings are dense at the horizon, where the gradient
// bends. The sun's disc is too small for it; kSunDiscVertex draws it on top.
inline constexpr const char* kSkyDomeVertex = R"(
layout(location = 0) in vec3 aPos;  // a unit direction
uniform mat4 uViewProj;
uniform vec3 uEye;
out vec3 vColor;
void main() {
    vColor = skyColor(aPos);
    gl_Position = (uViewProj * vec4(uEye + aPos, 1.0)).xyww;
}
)";

inline constexpr const char* kSkyDomeFragment = R"(
in vec3 vColor;
uniform float uBrightness;  // as in the scene's program
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(min(vColor, vec3(1.0)) * uBrightness, 1.0);
}
)";

// The sun's disc as a square around the sun on the plane one metre from the eye, at the far
// plane; its pixels add s^800 to the grid's colour. Half-angle 7 degrees: s^800 is gone by 6.
inline constexpr const char* kSunDiscVertex = R"(
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uToSun;
out vec3 vRay;
void main() {
    vec3 side = normalize(cross(abs(uToSun.y) > 0.99 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0), uToSun));
    vec3 up = cross(uToSun, side);
    int corner = gl_VertexID;
    float dx = (corner == 1 || corner == 2 || corner == 4) ? 1.0 : -1.0;
    float dy = (corner == 2 || corner == 4 || corner == 5) ? 1.0 : -1.0;
    vRay = uToSun + (side * dx + up * dy) * 0.1228;  // tan(7 degrees)
    vec4 clip = uViewProj * vec4(uEye + vRay, 1.0);
    gl_Position = clip.xyww;
}
)";

inline constexpr const char* kSunDiscFragment = R"(
in vec3 vRay;
uniform vec3 uToSun;
uniform vec3 uSunColor;
layout(location = 0) out vec4 fragColor;
void main() {
    float s = max(dot(normalize(vRay), uToSun), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s32 = s8 * s8 * s8 * s8;
    float s256 = s32 * s32;
    s256 *= s256;
    s256 *= s256;
    float s512 = s256 * s256;
    fragColor = vec4(uSunColor * (s512 * s256 * s32 * 2.0), 1.0);
}
)";

// During a screen fade, over the sun's disc with a minimum blend: the disc added to the sky may
// reach white, and a fade's overlay would have left at most `uBrightness` of it.
inline constexpr const char* kSunCapFragment = R"(
uniform float uBrightness;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(vec3(uBrightness), 1.0);
}
)";

inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
uniform float uBrightness;  // 1 as drawn, 0 black: the screen fade
out vec2 vUv;
flat out vec4 vColor;  // one colour per triangle (see UiVertex)
void main() {
    vUv = aUv;
    vColor = vec4(aColor.rgb * uBrightness, aColor.a);
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    // Sampled outside the branch: a texture read under a condition has no reliable derivatives.
    vec4 t = texture(uTexture, max(vUv, vec2(0.0)));
    fragColor = (vUv.x < -0.5 ? vec4(1.0) : t) * vColor;
}
)";

// Labels from the label image: the text's coverage in red, its shadow's in green, the text over the
// shadow in one pass. Straight alpha out, as blending the shadow and then the text gave.
inline constexpr const char* kUiLabelVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShadow;
uniform vec2 uScreen;
uniform float uBrightness;  // 1 as drawn, 0 black: the screen fade
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vShadow;
void main() {
    vUv = aUv;
    vColor = vec4(aColor.rgb * uBrightness, aColor.a);
    vShadow = vec4(aShadow.rgb * uBrightness, aShadow.a);
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiLabelFragment = R"(
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vShadow;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    vec2 cover = texture(uTexture, vUv).rg;
    float text = vColor.a * cover.r;
    float shadow = vShadow.a * cover.g * (1.0 - text);
    float a = text + shadow;
    fragColor = vec4((vColor.rgb * text + vShadow.rgb * shadow) / max(a, 1.0 / 4096.0), a);
}
)";

// Plain shapes: the colour alone (what the textured program gives for the plain-white coordinate).
inline constexpr const char* kUiPlainFragment = R"(
flat in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

}  // namespace engine::shaders
