/*
 * Tests ofxSkyBox against a live GL context. Each test writes face pictures into temporary folders
 * and loads them, then reads each cube-map face back or renders a view from the box centre and
 * samples window pixels. Tests also cover the GL state and console output that load and draw leave
 * behind, and the geometry Draw_Skybox sends, read back in feedback mode. Index i in faces and in
 * directions refers to the same face, and several tests rely on that pairing. The fixture's
 * TearDown resets the GL state the tests change.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <vector>

#include "GlCallLog.h"
#include "GlContext.h"
#include "ImageFixtures.h"
#include "ofxSkyBox.h"
#include "skyboxShaders.h"

namespace {

using Rgb = std::array<int, 3>;

// One picture file, the cube-map target its image should land on, and the solid colour written
// into it.
struct Face {
  const char* file;
  GLenum target;
  Rgb colour;
};

// In the order the loader takes its paths.
const Face faces[6] = {
    {"right.jpg", GL_TEXTURE_CUBE_MAP_POSITIVE_X, {220, 30, 30}},
    {"top.jpg", GL_TEXTURE_CUBE_MAP_POSITIVE_Y, {30, 220, 30}},
    {"front.jpg", GL_TEXTURE_CUBE_MAP_POSITIVE_Z, {30, 30, 220}},
    {"left.jpg", GL_TEXTURE_CUBE_MAP_NEGATIVE_X, {220, 220, 30}},
    {"down.jpg", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, {220, 30, 220}},
    {"back.jpg", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, {30, 220, 220}},
};
// Used with tolerance 0, so a sampled pixel must be exactly black.
const Rgb black = {0, 0, 0};

// A picture file whose pixel (x, y), y from the top, is colour(x, y).
void writePicture(const std::string& path, int w, int h, std::function<std::array<int, 4>(int, int)> colour,
                  FREE_IMAGE_FORMAT format = FIF_JPEG, int bpp = 24) {
  // Only JPEG gets a quality flag; other formats pass 0.
  writeRaw(makeBitmap(w, h, bpp, colour), format, path, format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0);
}

// Opaque and square; the default size of 16 is the width and height the load tests expect back.
void writeSolid(const std::string& path, Rgb c, int size = 16) {
  writePicture(path, size, size, [c](int, int) { return std::array<int, 4>{c[0], c[1], c[2], 255}; });
}

// A folder with the faces whose files are not named in missing.
void writeFolder(const TempDir& dir, const std::vector<std::string>& missing = {}) {
  for (const Face& f : faces) {
    bool skip = false;
    // A face is skipped when its name equals any entry of missing, so duplicate entries change
    // nothing.
    for (const std::string& m : missing) skip = skip || m == f.file;
    if (!skip) writeSolid(dir.file(f.file), f.colour);
  }
}

struct FaceImage {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Rows are packed with 3 bytes per pixel and no padding, matching the pack alignment of 1 set in
  // readFace; x and y must lie inside the face.
  Rgb at(int x, int y) const {
    const unsigned char* p = &rgb[3 * (size_t(y) * width + x)];
    return {p[0], p[1], p[2]};
  }
};

// Queries the size of level 0 of one face, then reads it as RGB bytes. A face with no image gives
// width 0 and an empty rgb, and the read is skipped. The cube map is unbound afterwards, so the
// state checks in other tests are not affected.
FaceImage readFace(GLuint texture, GLenum target) {
  FaceImage face;
  glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &face.width);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &face.height);
  face.rgb.resize(3 * size_t(face.width) * face.height);
  if (!face.rgb.empty()) {
    // Without this, rows of 5 pixels (15 bytes) would be padded to 16 under the default alignment
    // of 4, so the read would write 80 bytes into a 75-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, GL_RGB, GL_UNSIGNED_BYTE, face.rgb.data());
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  return face;
}

::testing::AssertionResult near(Rgb actual, Rgb expected, int tolerance = 8) {
  // Fails on the first channel that differs by more than tolerance. For example, (228, 30, 30)
  // against (220, 30, 30) passes at 8 and fails at 7.
  for (int c = 0; c < 3; ++c) {
    if (std::abs(actual[c] - expected[c]) > tolerance) {
      return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                           << ") is not near (" << expected[0] << ", " << expected[1] << ", "
                                           << expected[2] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// A view from the box's centre along one axis of the box, y up on screen.
struct Direction {
  const char* name;
  float angle, x, y, z;
};
// Each rotation carries its axis onto the camera's viewing direction, -Z. For example, 90 degrees
// about Y takes world (1, 0, 0) to (0, 0, -1), and 180 about Y turns +Z to face the eye.
const Direction directions[6] = {
    {"+X", 90, 0, 1, 0}, {"+Y", -90, 1, 0, 0}, {"+Z", 180, 0, 1, 0},
    {"-X", -90, 0, 1, 0}, {"-Y", 90, 1, 0, 0}, {"-Z", 0, 0, 1, 0},
};

// Drops the alpha channel of a window pixel.
Rgb rgbOf(std::array<int, 4> p) { return {p[0], p[1], p[2]}; }

class SkyBox : public GlTest {
protected:
  // Tests set unpack alignment 4 or 8, GL_GREATER, the projection matrix mode and call logging;
  // these lines restore GL's initial values before the base teardown.
  void TearDown() override {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDepthFunc(GL_LESS);
    glMatrixMode(GL_MODELVIEW);
    logTextureCalls(false);
    GlTest::TearDown();
  }

  // Draws the sky as seen from its centre along d, over a grey background, and returns
  // the colour at window position (x, y) counted from the top-left.
  Rgb look(ofxSkyBox& sky, const Direction& d, int x = GlContext::width / 2, int y = GlContext::height / 2) {
    // A grey background means that if nothing is drawn the result is grey, not black, so a black
    // result shows the box was drawn.
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float aspect = float(GlContext::width) / GlContext::height;
    // x is scaled by the aspect ratio so pixels stay square. The near plane at 1 with half-height
    // 1 gives a 90-degree vertical field.
    glFrustum(-aspect, aspect, -1, 1, 1, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Rotation only, no translation, so the eye stays at the box centre.
    glRotatef(d.angle, d.x, d.y, d.z);
    sky.draw();
    return rgbOf(GlContext::windowPixel(x, y));
  }
};

}  // namespace

TEST_F(SkyBox, EachFileLandsOnItsFace) {
  TempDir dir;
  writeFolder(dir);
  ofxSkyBox sky;
  // The texture flag is false before the first load and true after it.
  EXPECT_FALSE(sky.cubeMap.textureCreated);
  sky.load(dir.path);
  EXPECT_TRUE(sky.cubeMap.textureCreated);
  ASSERT_NE(sky.cubeMap.textureObject, 0u);
  for (const Face& f : faces) {
    FaceImage image = readFace(sky.cubeMap.textureObject, f.target);
    EXPECT_EQ(image.width, 16) << f.file;
    EXPECT_EQ(image.height, 16) << f.file;
    // Guards at(), which would read an empty buffer on a face of width 0.
    if (image.width > 0) {
      EXPECT_TRUE(near(image.at(8, 8), f.colour)) << f.file;
    }
  }
  // Both filters are read back from the cube-map object itself.
  glBindTexture(GL_TEXTURE_CUBE_MAP, sky.cubeMap.textureObject);
  GLint mag = 0, min = 0;
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &mag);
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &min);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  EXPECT_EQ(mag, GL_LINEAR);
  EXPECT_EQ(min, GL_LINEAR);
}

TEST_F(SkyBox, LoadLeavesNoCubeMapBound) {
  TempDir dir;
  writeFolder(dir);
  ofxSkyBox sky;
  sky.load(dir.path);
  GLint bound = -1;
  // load must end with no cube map bound, whatever it bound while uploading.
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(SkyBox, RelativeFolderIsTakenFromTheDataRoot) {
  TempDir root;
  // The parent is named first, so mkdir creates it before the child.
  ASSERT_EQ(std::system(("mkdir '" + root.file("skybox") + "' '" + root.file("skybox/one") + "'").c_str()), 0);
  for (const Face& f : faces) writeSolid(root.file(std::string("skybox/one/") + f.file), f.colour);
  // The data root and working directory are saved so they can be put back for later tests.
  std::string savedRoot = ofToDataPath("");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ofSetDataPathRoot(root.path);
  ofxSkyBox sky;
  sky.load("skybox/one");
  // Both are restored before any assertion that can stop the test, so a failure does not leak the
  // temporary root.
  ofSetDataPathRoot(savedRoot);
  ASSERT_EQ(chdir(cwd), 0);
  FaceImage front = readFace(sky.cubeMap.textureObject, GL_TEXTURE_CUBE_MAP_POSITIVE_Z);
  ASSERT_EQ(front.width, 16);
  // faces[2] is front.jpg on +Z.
  EXPECT_TRUE(near(front.at(0, 0), faces[2].colour));
}

TEST_F(SkyBox, MissingDownTakesTheTopPicture) {
  TempDir dir;
  writeFolder(dir, {"down.jpg"});
  ofxSkyBox sky;
  sky.setup(skybox_frag, skybox_vert);
  sky.load(dir.path);
  FaceImage down = readFace(sky.cubeMap.textureObject, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
  ASSERT_EQ(down.width, 16);
  // With down.jpg absent, the -Y face holds the top picture (faces[1]).
  EXPECT_TRUE(near(down.at(3, 3), faces[1].colour));
  // The cube map is complete: looking down shows the top picture.
  EXPECT_TRUE(near(look(sky, directions[4]), faces[1].colour));
  // Looking along +X still shows right.jpg, so filling -Y did not disturb the other faces.
  EXPECT_TRUE(near(look(sky, directions[0]), faces[0].colour));
}

TEST_F(SkyBox, IncompleteFoldersDrawBlackWithoutAMessage) {
  struct Case {
    const char* what;
    std::vector<std::string> missing;
  };
  const Case cases[] = {
      {"no down or top", {"down.jpg", "top.jpg"}},
      {"no top", {"top.jpg"}},
      {"no left", {"left.jpg"}},
      {"no back", {"back.jpg"}},
      {"none of the six", {"right.jpg", "top.jpg", "front.jpg", "left.jpg", "down.jpg", "back.jpg"}},
  };
  // One sky is reused across all cases, so each load replaces the texture left by the previous
  // case.
  ofxSkyBox sky;
  sky.setup(skybox_frag, skybox_vert);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFolder(dir, c.missing);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    sky.load(dir.path);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // Stdout and stderr together must be empty.
    EXPECT_EQ(out + err, "");
    for (const Face& f : faces) {
      bool isMissing = false;
      for (const std::string& m : c.missing) isMissing = isMissing || m == f.file;
      // Down is filled from top whenever top.jpg exists. For example, "no top" leaves +Y at width
      // 0 and -Y at width 0, while "no down or top" leaves both at 0 and "no left" keeps -Y at 16.
      bool fromTop = f.target == GL_TEXTURE_CUBE_MAP_NEGATIVE_Y &&
                     std::find(c.missing.begin(), c.missing.end(), "top.jpg") == c.missing.end();
      FaceImage image = readFace(sky.cubeMap.textureObject, f.target);
      EXPECT_EQ(image.width, isMissing && !fromTop ? 0 : 16) << f.file;
    }
    // Sampling an incomplete cube map gives black, so every direction must be exactly black and
    // not the grey background.
    for (const Direction& d : directions) EXPECT_TRUE(near(look(sky, d), black, 0)) << d.name;
  }
}

TEST_F(SkyBox, SecondLoadReadsEveryFaceThenReplacesTheTexture) {
  TempDir first, second;
  writeFolder(first);
  writeFolder(second);
  // Overwrites back.jpg with text so that decoding the last face fails.
  std::ofstream(second.file("back.jpg"), std::ios::trunc) << "not a picture";
  ofxSkyBox sky;
  sky.load(first.path);
  GLuint old = sky.cubeMap.textureObject;

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Logging is on only around the second load, so the logged delete and gen calls belong to it.
  logTextureCalls(true);
  sky.load(second.path);
  logTextureCalls(false);
  std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();

  GLuint now = sky.cubeMap.textureObject;
  EXPECT_TRUE(sky.cubeMap.textureCreated);
  // The positions in stderr of the decode error, the deletion of the old name and the creation of
  // the new one.
  size_t failed = err.find("[ofImage:error] Couldn't load image from " + second.file("back.jpg"));
  size_t deleted = err.find("[gl] glDeleteTextures " + std::to_string(old) + "\n");
  size_t generated = err.find("[gl] glGenTextures " + std::to_string(now) + "\n");
  ASSERT_NE(failed, std::string::npos) << err;
  ASSERT_NE(deleted, std::string::npos) << err;
  ASSERT_NE(generated, std::string::npos) << err;
  // The order is: the last face is read, then the old texture is deleted, then the new one is
  // generated.
  EXPECT_LT(failed, deleted) << "the last face is read before the old texture goes:\n" << err;
  EXPECT_LT(deleted, generated) << err;
  // GL may hand back the deleted name, in which case old equals now and names a live texture.
  if (now != old) {
    EXPECT_FALSE(glIsTexture(old));
  }
  // The undecodable face has no image; the others are the second folder's.
  EXPECT_EQ(readFace(now, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z).width, 0);
  // right.jpg of the second folder, read at its corner.
  EXPECT_TRUE(near(readFace(now, GL_TEXTURE_CUBE_MAP_POSITIVE_X).at(0, 0), faces[0].colour));
}

TEST_F(SkyBox, RowsAreReadTightlyPackedAsRgb) {
  // Five pixels a row (15 bytes) under the initial unpack alignment of 4; one face has alpha.
  TempDir dir;
  // Each face gets a distinct pattern. The largest values stay within 0 to 255: at x = y = 4 on
  // face 5, the channels are 165, 200, 58 and alpha 220.
  auto pattern = [](int face) {
    return [face](int x, int y) { return std::array<int, 4>{40 * x + face, 50 * y, 10 * face + x + y, 100 + 30 * x}; };
  };
  for (int i = 0; i < 6; ++i) {
    // Only right.jpg carries alpha, which load must drop to RGB.
    bool alpha = i == 0;
    writePicture(dir.file(faces[i].file), 5, 5, pattern(i), FIF_PNG, alpha ? 32 : 24);
  }
  // Set explicitly because 15-byte rows are not a multiple of 4, so the upload fails unless load
  // uses its own alignment.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  ofxSkyBox sky;
  sky.load(dir.path);
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4) << "the load puts the caller's alignment back";
  for (int i = 0; i < 6; ++i) {
    FaceImage image = readFace(sky.cubeMap.textureObject, faces[i].target);
    ASSERT_EQ(image.width, 5) << faces[i].file;
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 5; ++x) {
        std::array<int, 4> want = pattern(i)(x, y);
        // PNG is lossless, so every pixel must match exactly.
        ASSERT_EQ(image.at(x, y), (Rgb{want[0], want[1], want[2]})) << faces[i].file << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(SkyBox, NonSquareFaceIsLeftOutWithAWarning) {
  TempDir dir;
  writeFolder(dir);
  // front.jpg is replaced with a 16 x 12 picture.
  writePicture(dir.file("front.jpg"), 16, 12, [](int, int) { return std::array<int, 4>{9, 9, 9, 255}; });
  ofxSkyBox sky;
  testing::internal::CaptureStdout();
  sky.load(dir.path);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[ofxCubeMap:warning] " + dir.file("front.jpg") + " is 16 x 12, not square"),
            std::string::npos)
      << out;
  // The non-square face is left without an image, while the other faces load at 16.
  EXPECT_EQ(readFace(sky.cubeMap.textureObject, GL_TEXTURE_CUBE_MAP_POSITIVE_Z).width, 0);
  EXPECT_EQ(readFace(sky.cubeMap.textureObject, GL_TEXTURE_CUBE_MAP_POSITIVE_X).width, 16);
}

TEST_F(SkyBox, EachDirectionShowsItsFace) {
  TempDir dir;
  writeFolder(dir);
  ofxSkyBox sky;
  sky.setup(skybox_frag, skybox_vert);
  sky.load(dir.path);
  for (int i = 0; i < 6; ++i) {
    // directions[i] looks at the face of faces[i].
    EXPECT_TRUE(near(look(sky, directions[i]), faces[i].colour)) << directions[i].name;
    // Points half-way to the face's edges show the same face.
    EXPECT_TRUE(near(look(sky, directions[i], 100, 60), faces[i].colour)) << directions[i].name;
    EXPECT_TRUE(near(look(sky, directions[i], 220, 180), faces[i].colour)) << directions[i].name;
  }
}

TEST_F(SkyBox, TopRowOfAPictureIsUpOnTheSky) {
  TempDir dir;
  writeFolder(dir);
  const Rgb upper = {240, 240, 240}, lower = {20, 20, 120};
  // Picture rows 0 to 7 (the top half) are light, rows 8 to 15 dark.
  writePicture(dir.file("right.jpg"), 16, 16, [&](int, int y) {
    Rgb c = y < 8 ? upper : lower;
    return std::array<int, 4>{c[0], c[1], c[2], 255};
  });
  ofxSkyBox sky;
  sky.setup(skybox_frag, skybox_vert);
  sky.load(dir.path);
  // A quarter of the way down the window is above the centre, so it must show the picture's upper
  // rows.
  EXPECT_TRUE(near(look(sky, directions[0], GlContext::width / 2, GlContext::height / 4), upper));
  EXPECT_TRUE(near(look(sky, directions[0], GlContext::width / 2, 3 * GlContext::height / 4), lower));
}

TEST_F(SkyBox, DrawLeavesExactlyItsOwnState) {
  TempDir dir;
  writeFolder(dir);
  ofxSkyBox sky;
  sky.setup(skybox_frag, skybox_vert);
  sky.load(dir.path);
  ofShader other;
  other.setupShaderFromSource(GL_VERTEX_SHADER, "void main() { gl_Position = ftransform(); }");
  ASSERT_TRUE(other.linkProgram());

  // Draw must reach the same end state whether the depth test, the cube map and a program were on
  // before or not.
  for (bool enabledBefore : {true, false}) {
    SCOPED_TRACE(enabledBefore ? "depth test and cube map on before" : "off before");
    glActiveTexture(GL_TEXTURE0);
    if (enabledBefore) {
      glEnable(GL_DEPTH_TEST);
      glEnable(GL_TEXTURE_CUBE_MAP);
      // A different program is current, so finding program 0 afterwards shows draw unbinds it.
      other.begin();
    } else {
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_TEXTURE_CUBE_MAP);
    }
    // GL_GREATER and alignment 8 differ from the expected GL_LEQUAL and 1, so matching values show
    // draw set them itself.
    glDepthFunc(GL_GREATER);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glMatrixMode(GL_MODELVIEW);
    // A non-identity modelview and the projection mode make it visible whether draw restores the
    // matrix, its stack depth and the mode.
    glTranslatef(3, 4, 5);
    glRotatef(30, 1, 1, 0);
    GLfloat before[16], after[16];
    GLint depthBefore = 0, depthAfter = 0;
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    glMatrixMode(GL_PROJECTION);

    sky.draw();

    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    GLint value = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << "modelview element " << i;

    glBindTexture(GL_TEXTURE_CUBE_MAP, sky.cubeMap.textureObject);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
      glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, wrap, &value);
      EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // The mode is modelview here, so the next pass starts its translate and rotate from identity.
    glLoadIdentity();
  }
}

TEST_F(SkyBox, ProgramCompilesAndLinksOnThisDriver) {
  ofShader shader;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, skybox_frag));
  EXPECT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, skybox_vert));
  EXPECT_TRUE(shader.linkProgram());
  // Compiling and linking must write nothing to stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(shader.isLoaded());
}

TEST_F(SkyBox, DrawWithoutAProgramOrTextureDoesNotFail) {
  ofxSkyBox sky;
  testing::internal::CaptureStderr();
  // An invalid fragment source logs an error and leaves the shader unloaded; draw must still end
  // with no program and no depth test.
  sky.setup("this is not GLSL", skybox_vert);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ofShader:error]"), std::string::npos);
  EXPECT_FALSE(sky.skyShader.isLoaded());
  sky.draw();
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

namespace {

// Object-space position recovered from feedback, plus the s and t texture coordinates.
struct FedVertex {
  float x, y, z, s, t;
};

// The polygons that Draw_Skybox sends, read back through GL's feedback mode under an
// orthographic view that maps -100 ... 100 on each axis one to one.
std::vector<std::vector<FedVertex>> feedBox(ofxSkyBox& sky, float x, float y, float z, float w, float h, float l) {
  // Six quads need 6 * (2 + 4 * 11) = 276 floats. If the buffer overflows, glRenderMode returns a
  // negative count, no polygons are parsed and the caller's non-empty check fails.
  std::vector<GLfloat> buffer(4096);
  glViewport(0, 0, 200, 200);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-100, 100, -100, 100, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Each vertex takes 11 floats: 3 window coordinates, 4 colour and 4 texture.
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  sky.Draw_Skybox(x, y, z, w, h, l);
  // Leaving feedback mode returns the number of floats written.
  GLint used = glRenderMode(GL_RENDER);
  // Puts back the window viewport for any later look calls.
  glViewport(0, 0, GlContext::width, GlContext::height);
  std::vector<std::vector<FedVertex>> polygons;
  for (GLint i = 0; i < used;) {
    // Only polygon tokens are expected; anything else stops parsing.
    if (buffer[i] != GL_POLYGON_TOKEN) {
      ADD_FAILURE() << "unexpected feedback token " << buffer[i];
      break;
    }
    // The vertex count is stored as a float in the buffer.
    int n = int(buffer[i + 1]);
    i += 2;
    std::vector<FedVertex> polygon;
    for (int k = 0; k < n; ++k, i += 11) {
      // Window x, y, z, then colour (4), then texture coordinates (4).
      polygon.push_back({buffer[i] - 100, buffer[i + 1] - 100, 100 * (1 - 2 * buffer[i + 2]), buffer[i + 7],
                         buffer[i + 8]});
    }
    polygons.push_back(polygon);
  }
  return polygons;
}

}  // namespace

TEST_F(SkyBox, BoxCornersFollowCentreAndEdges) {
  struct Case {
    float x, y, z, w, h, l;
  };
  const Case cases[] = {{0, 0, 0, 100, 100, 100}, {10, 20, 30, 2, 4, 6}, {-5, 7, 1, 30, 10, 50}};
  ofxSkyBox sky;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z << " " << c.w << " " << c.h << " " << c.l);
    auto polygons = feedBox(sky, c.x, c.y, c.z, c.w, c.h, c.l);
    ASSERT_FALSE(polygons.empty());
    float area = 0;
    for (const auto& polygon : polygons) {
      ASSERT_GE(polygon.size(), 3u);
      for (const FedVertex& v : polygon) {
        // Every vertex lies half an edge from the centre on each axis, so each one is a box
        // corner. z gets a wider tolerance because it passes through the depth range.
        EXPECT_NEAR(std::fabs(v.x - c.x), c.w / 2, 1e-3);
        EXPECT_NEAR(std::fabs(v.y - c.y), c.h / 2, 1e-3);
        EXPECT_NEAR(std::fabs(v.z - c.z), c.l / 2, 2e-3);
      }
      // Counter-clockwise seen from the centre: the normal of the first two edges points inward.
      ofVec3f p(polygon[0].x, polygon[0].y, polygon[0].z), q(polygon[1].x, polygon[1].y, polygon[1].z),
          r(polygon[2].x, polygon[2].y, polygon[2].z);
      ofVec3f normal = (q - p).cross(r - p);
      // A positive dot with the direction to the centre means the face points inward.
      EXPECT_GT(normal.dot(ofVec3f(c.x, c.y, c.z) - p), 0);
      // The polygon is split into a fan of triangles from p, and their areas are summed.
      for (size_t k = 1; k + 1 < polygon.size(); ++k) {
        ofVec3f a(polygon[k].x, polygon[k].y, polygon[k].z), b(polygon[k + 1].x, polygon[k + 1].y, polygon[k + 1].z);
        area += 0.5f * (a - p).cross(b - p).length();
      }
    }
    // The total must equal the box's surface area within 1%. For 2 x 4 x 6 that is 2 * (8 + 12 +
    // 24) = 88.
    EXPECT_NEAR(area, 2 * (c.w * c.h + c.w * c.l + c.h * c.l), 0.01f * (c.w * c.h + c.w * c.l + c.h * c.l));
  }
  // The first vertex is (x - w/2, y - h/2, z + l/2) = (9, 18, 33), with texture coordinates s = 1,
  // t = 0.
  auto polygons = feedBox(sky, 10, 20, 30, 2, 4, 6);
  const FedVertex& first = polygons[0][0];
  EXPECT_NEAR(first.x, 9, 1e-3);
  EXPECT_NEAR(first.y, 18, 1e-3);
  EXPECT_NEAR(first.z, 33, 2e-3);
  EXPECT_FLOAT_EQ(first.s, 1);
  EXPECT_FLOAT_EQ(first.t, 0);
}
