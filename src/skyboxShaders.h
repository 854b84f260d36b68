#pragma once
// The sky program: each fragment takes the cube map's colour in the direction from the
// box's centre to the fragment, in the box's own coordinates, so the sky turns with the box.

static const char skybox_vert[] = R"(
varying vec3 texcoord;
void main() {
  texcoord = normalize(gl_Vertex.xyz);
  gl_Position = ftransform();
}
)";

static const char skybox_frag[] = R"(
uniform samplerCube EnvMap;
varying vec3 texcoord;
void main() {
  gl_FragColor = vec4(textureCube(EnvMap, texcoord).rgb, 1.0);
}
)";
