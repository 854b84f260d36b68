/*
 * Draws a sky as a box of edge 100 around the current origin, textured from an ofxCubeMap. setup
 * builds the program from the given sources, load or loadImages fills the cube map, and draw binds
 * both and sends the box. draw uses whatever program and texture those earlier calls left behind.
 */
#include "ofxSkyBox.h"

void ofxSkyBox::setup(const char* fragmentSource, const char* vertexSource) {
  // With either source missing, no program is built, but draw still runs.
  if (fragmentSource == nullptr || vertexSource == nullptr) {
    ofLogError("ofxSkyBox") << "setup(): missing shader source; the sky is drawn without its program";
    return;
  }
  skyShader.setupShaderFromSource(GL_FRAGMENT_SHADER, fragmentSource);
  skyShader.setupShaderFromSource(GL_VERTEX_SHADER, vertexSource);
  skyShader.linkProgram();
}

void ofxSkyBox::loadImages(std::string pos_x, std::string pos_y, std::string pos_z, std::string neg_x,
                           std::string neg_y, std::string neg_z) {
  cubeMap.loadImages(pos_x, pos_y, pos_z, neg_x, neg_y, neg_z);
}

// Folder names map to faces as right +X, top +Y, front +Z, left -X, down -Y, back -Z, so "sky"
// reads "sky/right.jpg" for +X.
void ofxSkyBox::load(std::string folder) {
  loadImages(folder + "/right.jpg", folder + "/top.jpg", folder + "/front.jpg", folder + "/left.jpg",
             folder + "/down.jpg", folder + "/back.jpg");
}

void ofxSkyBox::draw() {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glEnable(GL_TEXTURE_CUBE_MAP);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  skyShader.begin();
  glActiveTexture(GL_TEXTURE0);
  // Unit 0 matches the EnvMap value set below. Clamping all three wrap axes keeps face borders
  // from sampling across an edge.
  glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap.textureObject);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  skyShader.setUniform1i("EnvMap", 0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Draw_Skybox(0, 0, 0, 100, 100, 100);
  skyShader.end();
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  // Depth testing is switched off again for whatever is drawn next.
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_DEPTH_TEST);
  glPopMatrix();
}

void ofxSkyBox::Draw_Skybox(float x, float y, float z, float w, float h, float l) {
  // Each axis spans the centre plus or minus half the edge: x = 0 and w = 100 give x0 = -50 and x1
  // = 50.
  float x0 = x - 0.5f * w, x1 = x0 + w;
  float y0 = y - 0.5f * h, y1 = y0 + h;
  float z0 = z - 0.5f * l, z1 = z0 + l;
  struct Corner {
    float s, t, x, y, z;
  };
  // Seen from the centre every quad runs counter-clockwise.
  const Corner faces[6][4] = {
      {{1, 0, x0, y0, z1}, {1, 1, x0, y1, z1}, {0, 1, x1, y1, z1}, {0, 0, x1, y0, z1}},
      {{1, 0, x1, y0, z0}, {1, 1, x1, y1, z0}, {0, 1, x0, y1, z0}, {0, 0, x0, y0, z0}},
      {{1, 1, x0, y1, z0}, {0, 1, x0, y1, z1}, {0, 0, x0, y0, z1}, {1, 0, x0, y0, z0}},
      {{0, 0, x1, y0, z0}, {1, 0, x1, y0, z1}, {1, 1, x1, y1, z1}, {0, 1, x1, y1, z0}},
      {{0, 0, x1, y1, z0}, {1, 0, x1, y1, z1}, {1, 1, x0, y1, z1}, {0, 1, x0, y1, z0}},
      {{0, 0, x0, y0, z0}, {1, 0, x0, y0, z1}, {1, 1, x1, y0, z1}, {0, 1, x1, y0, z0}},
  };
  // Faces go out in the order +Z, -Z, -X, +X, +Y, -Y, each as one GL_QUADS batch with a texture
  // coordinate before each vertex.
  for (const auto& face : faces) {
    glBegin(GL_QUADS);
    for (const Corner& c : face) {
      glTexCoord2f(c.s, c.t);
      glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
  }
}
