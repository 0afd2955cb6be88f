/*
 * Draws the terrain of a COpenGLDoc in a wx OpenGL canvas, either coloured by height or with an
 * image draped over it, and reads frames back for pictures and depth picks. C3DCanvas owns the
 * view, a GL context and a C3DRenderer. Painting, capture and depth reads all pass through
 * InitOpenGL, MakeCurrent, SyncSize and DrawFrame, which loads the view's matrices and has the
 * renderer draw. The renderer keeps the surface's vertices, colours and quad indices and the
 * drape's textures between frames. It rebuilds each only when a key of the inputs it was built
 * from changes. Captures draw into a framebuffer object whose entry points are fetched at run
 * time; depth reads fall back to the back buffer.
 */
#include "ui/glcanvas3d.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

#include <wx/dcclient.h>
#include <wx/gdicmn.h>

#include "app/qzndoc.h"
#include "model/helpers.h"
#include "platform/host.h"
#include "resources/messages_view3d.h"
#include "terrain/colorramp.h"
#include "terrain/opengldoc.h"
#include "ui/core/qznview.h"
#include "ui/dialogs3d.h"
#include "ui/mainframe.h"

namespace qzn {

namespace {

// Constants of OpenGL 1.2 and of framebuffer objects, which the 1.1 headers
// may lack.
constexpr GLenum kTextureMaxLevel = 0x813D;
constexpr GLenum kFramebuffer = 0x8D40;
constexpr GLenum kRenderbuffer = 0x8D41;
constexpr GLenum kColourAttachment0 = 0x8CE0;
constexpr GLenum kDepthAttachment = 0x8D00;
constexpr GLenum kFramebufferComplete = 0x8CD5;
constexpr GLenum kRgba8 = 0x8058;
constexpr GLenum kDepthComponent16 = 0x81A5;
constexpr GLenum kDepthComponent24 = 0x81A6;
constexpr GLenum kDepthComponent32 = 0x81A7;

// The largest texture page of the drape's tiles, and what all pages of one
// drape may take; beyond it every cell keeps a texture of its own.
constexpr int kPageSideLimit = 4096;
// 256 MiB: when the estimated bytes of all pages exceed this, no tile shares a page and each takes
// a texture of its own (see BuildDrape).
constexpr std::int64_t kAtlasBudget = std::int64_t{256} << 20;

// Framebuffer objects are no part of OpenGL 1.1: their entry points come
// from the driver, as OpenGL 3.0 or one of the two extensions names them.
struct CFramebufferApi {
  using GenFn = void (*)(GLsizei, GLuint*);
  using DeleteFn = void (*)(GLsizei, const GLuint*);
  using BindFn = void (*)(GLenum, GLuint);
  using StorageFn = void (*)(GLenum, GLenum, GLsizei, GLsizei);
  using AttachFn = void (*)(GLenum, GLenum, GLenum, GLuint);
  using CheckFn = GLenum (*)(GLenum);
  // Each pointer stays null until Load finds it; Load succeeds only when all nine are found.
  GenFn genFramebuffers = nullptr, genRenderbuffers = nullptr;
  DeleteFn deleteFramebuffers = nullptr, deleteRenderbuffers = nullptr;
  BindFn bindFramebuffer = nullptr, bindRenderbuffer = nullptr;
  StorageFn renderbufferStorage = nullptr;
  AttachFn framebufferRenderbuffer = nullptr;
  CheckFn checkFramebufferStatus = nullptr;

  // A null version or extension string counts as absent.
  bool Load() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string ext = extensions ? extensions : "";
    std::string suffix;
    // std::atoi reads the leading major number, so a version string beginning "3.3" gives 3; core
    // 3.0 and the ARB extension use the plain names, while the EXT extension uses the same names
    // with an EXT suffix, such as glGenFramebuffersEXT.
    if ((version && std::atoi(version) >= 3) || ext.find("GL_ARB_framebuffer_object") != std::string::npos)
      suffix = "";
    else if (ext.find("GL_EXT_framebuffer_object") != std::string::npos)
      suffix = "EXT";
    else
      return false;
    // Resolves one entry point by name plus suffix; a null result is caught by the final check.
    auto get = [&](const char* name) {
      const std::string full = std::string(name) + suffix;
      return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(full.c_str()));
    };
    genFramebuffers = reinterpret_cast<GenFn>(get("glGenFramebuffers"));
    genRenderbuffers = reinterpret_cast<GenFn>(get("glGenRenderbuffers"));
    deleteFramebuffers = reinterpret_cast<DeleteFn>(get("glDeleteFramebuffers"));
    deleteRenderbuffers = reinterpret_cast<DeleteFn>(get("glDeleteRenderbuffers"));
    bindFramebuffer = reinterpret_cast<BindFn>(get("glBindFramebuffer"));
    bindRenderbuffer = reinterpret_cast<BindFn>(get("glBindRenderbuffer"));
    renderbufferStorage = reinterpret_cast<StorageFn>(get("glRenderbufferStorage"));
    framebufferRenderbuffer = reinterpret_cast<AttachFn>(get("glFramebufferRenderbuffer"));
    checkFramebufferStatus = reinterpret_cast<CheckFn>(get("glCheckFramebufferStatus"));
    return genFramebuffers && genRenderbuffers && deleteFramebuffers && deleteRenderbuffers && bindFramebuffer &&
           bindRenderbuffer && renderbufferStorage && framebufferRenderbuffer && checkFramebufferStatus;
  }
};

// Repeat wrapping matters for page blocks, whose borders hold each tile's wrapped edges; the
// minification filter uses mipmaps, so every texture given these parameters needs all its levels,
// which the callers upload.
void SetTileParameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
}

// Smallest power of two not below v, capped at 2^30: 300 gives 512, and 0 or 1 gives 1.
int NextPowerOfTwo(int v) {
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

// Floor of log2 for v of at least 1: 256 gives 8, 300 gives 8, and anything below 2 gives 0.
int Log2(int v) {
  int l = 0;
  while ((1 << (l + 1)) <= v) ++l;
  return l;
}

}  // namespace

// ---- the renderer ---------------------------------------------------------------------

// What a frame draws, with the data it keeps between frames: the surface's
// vertices and colours, the index list of its quadrilaterals, and the
// drape's textures.
class C3DRenderer {
 public:
  CFramebufferApi fbo;
  // True only after Load found every entry point; DisableOffscreen can later set it false to force
  // the back-buffer path.
  bool fboLoaded = false;
  GLuint framebuffer = 0, colourBuffer = 0, depthBuffer = 0;
  // Size of the current renderbuffers; 0 while none exist, so the next BindOffscreen allocates
  // them.
  int fbWidth = 0, fbHeight = 0;
  GLenum depthFormat = kDepthComponent24;
  // When set, DrawDraped builds each tile's texture anew every frame in texture 0 and keeps none.
  bool uploadEveryFrame = false;

  void InitState();
  void RenderSurface(COpenGLView& view);
  void Release();
  void ReleaseDrape();
  void ReleaseOffscreen();
  // Pages plus cells with a texture of their own; cells on a page add nothing beyond their page.
  std::int64_t TextureCount() const {
    std::int64_t n = static_cast<std::int64_t>(m_pages.size());
    for (const CCellTexture& c : m_cells) n += c.own != 0;
    return n;
  }

 private:
  // Everything the built surface depends on; UpdateSurface rebuilds when any member differs,
  // including the heights' data pointer, so a reallocated height array also causes a rebuild.
  struct CSurfaceKey {
    const COpenGLDoc* doc = nullptr;
    const float* heights = nullptr;
    int columns = 0, rows = 0;
    float cellSize = 0, range = 0, verticalScale = 0;
    bool operator==(const CSurfaceKey&) const = default;
  };
  // Everything the drape's textures depend on; a difference in any member, including the image's
  // pixel pointer and the surface's grid size, makes DrawDraped call BuildDrape.
  struct CDrapeKey {
    const CQznDoc* doc = nullptr;
    const void* pixels = nullptr;
    std::int64_t width = 0, height = 0;
    int bits = 0, planes = 0;
    RECT imageRect{}, bounds{};
    SIZE tile{};
    int columns = 0, rows = 0;
    int generation = 0;  // the view's drape: a new one may lay tiles anew
    bool operator==(const CDrapeKey& o) const {
      return doc == o.doc && pixels == o.pixels && width == o.width && height == o.height && bits == o.bits &&
             planes == o.planes && imageRect == o.imageRect && bounds == o.bounds && tile.cx == o.tile.cx &&
             tile.cy == o.tile.cy && columns == o.columns && rows == o.rows && generation == o.generation;
    }
  };
  // Where a cell's texture lives: a place on a page of tiles, a texture of
  // its own (a tile cut by the image's edge), or none (drawn by colour).
  struct CCellTexture {
    // page 0 or above means the cell samples m_pages[page] from (u0, v0) over (du, dv); a nonzero
    // own means a texture of its own; neither means plain colour.
    int page = -1;
    float u0 = 0, v0 = 0, du = 1, dv = 1;
    GLuint own = 0;
  };
  struct CPage {
    GLuint texture = 0;
    // Indices of the cells on this page, in the order their blocks were laid out.
    std::vector<int> cells;
  };

  void UpdateSurface(const COpenGLDoc& doc, float verticalScale, int rampType);
  void DrawColoured();
  void DrawDraped(COpenGLView& view);
  void BuildDrape(COpenGLView& view, const CDrapeKey& key);
  void Corner(int c, int r, float u, float v, bool colour) const;
  void Quad(int cell, float u0, float v0, float du, float dv, bool colour) const;
  // Cells per row, one less than the vertex columns: with 3 cells a row, cell 5 lies at column 2,
  // row 1.
  int ColumnsOfCells() const { return m_surface.columns - 1; }

  // Its default holds a null document, so the first UpdateSurface always differs from it and fills
  // both the surface and the colours.
  CSurfaceKey m_surfaceKey;
  C3DSurface m_surface;
  int m_rampType = -1;
  std::vector<CRampColor> m_ramp;
  // Three floats per vertex, parallel to m_surface.positions.
  std::vector<float> m_colours;
  std::vector<GLuint> m_indices;
  // Grid size that m_indices was built for; 0 until the first coloured frame.
  int m_indexColumns = 0, m_indexRows = 0;

  CDrapeKey m_drapeKey;
  bool m_drapeBuilt = false;
  std::vector<CCellTexture> m_cells;
  std::vector<CPage> m_pages;
  // Interleaved corners of one batch, kept between batches and frames so it only grows.
  std::vector<float> m_batch;
};

void C3DRenderer::InitState() {
  // Tiles and read-back pictures are tightly packed RGB rows; with the default alignment of 4, a
  // width of 3 (9 bytes) would be padded to 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  SetTileParameters();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClearDepth(5.0);  // taken as 1.0, the far end
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_NORMALIZE);
  // Needs the context current, which InitOpenGL has made before calling this.
  fboLoaded = fbo.Load();
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  // The off-screen frame keeps the window's depth, so it hides what the
  // window hides.
  depthFormat = depthBits >= 32 ? kDepthComponent32 : depthBits > 16 ? kDepthComponent24 : kDepthComponent16;
}

// Deletes GL objects, so the context must be current; the canvas destructor calls this only after
// MakeCurrent succeeds.
void C3DRenderer::Release() {
  ReleaseDrape();
  ReleaseOffscreen();
}

void C3DRenderer::ReleaseOffscreen() {
  // Without loaded entry points nothing can have been created, so only the handles are reset.
  if (fboLoaded) {
    // Binding 0 first leaves the window's own frame bound once the objects are gone.
    fbo.bindFramebuffer(kFramebuffer, 0);
    if (framebuffer) fbo.deleteFramebuffers(1, &framebuffer);
    if (colourBuffer) fbo.deleteRenderbuffers(1, &colourBuffer);
    if (depthBuffer) fbo.deleteRenderbuffers(1, &depthBuffer);
  }
  framebuffer = colourBuffer = depthBuffer = 0;
  fbWidth = fbHeight = 0;
}

void C3DRenderer::ReleaseDrape() {
  for (CPage& p : m_pages)
    if (p.texture) glDeleteTextures(1, &p.texture);
  for (CCellTexture& c : m_cells)
    if (c.own) glDeleteTextures(1, &c.own);
  m_pages.clear();
  m_cells.clear();
  m_drapeBuilt = false;
  // Resetting the key and the built flag makes the next draped frame build again.
  m_drapeKey = CDrapeKey{};
}

void C3DRenderer::UpdateSurface(const COpenGLDoc& doc, float verticalScale, int rampType) {
  const CSurfaceKey key{
      &doc, doc.m_heights.data(), doc.m_nColumns, doc.m_nRows, doc.m_fCellSize, doc.m_fHeightRange, verticalScale};
  // A change of document, height array, grid size, cell size, height range or vertical scale
  // rebuilds the positions and the ramp entries.
  const bool rebuilt = !(key == m_surfaceKey);
  if (rebuilt) {
    BuildSurface(doc, verticalScale, m_surface);
    m_surfaceKey = key;
  }
  // Colours depend on both the ramp entries and the ramp type, so a change to either refills them:
  // a 256-colour ramp is built and each vertex copies the three floats of its entry.
  if (rebuilt || rampType != m_rampType) {
    m_ramp = BuildColorRamp(256, static_cast<RampType>(rampType));
    m_rampType = rampType;
    m_colours.resize(m_surface.rampEntry.size() * 3);
    for (std::size_t i = 0; i < m_surface.rampEntry.size(); ++i)
      std::memcpy(&m_colours[3 * i], m_ramp[m_surface.rampEntry[i]].data(), 3 * sizeof(float));
  }
}

void C3DRenderer::DrawColoured() {
  const int cols = m_surface.columns, rows = m_surface.rows;
  // A grid with fewer than two columns or rows has no cell to draw.
  if (cols < 2 || rows < 2) return;
  // The index list depends only on the grid size, so it is rebuilt only when that changes; for a 3
  // by 3 grid, cell (0,0) gives 0, 1, 4, 3 and cell (1,1) gives 4, 5, 8, 7.
  if (m_indexColumns != cols || m_indexRows != rows) {
    // Every quadrilateral (c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1),
    // row by row: one list for one drawing call.
    m_indices.clear();
    m_indices.reserve(static_cast<std::size_t>(cols - 1) * static_cast<std::size_t>(rows - 1) * 4);
    for (int r = 0; r + 1 < rows; ++r)
      for (int c = 0; c + 1 < cols; ++c) {
        const GLuint a = static_cast<GLuint>(r) * static_cast<GLuint>(cols) + static_cast<GLuint>(c);
        const GLuint d = a + static_cast<GLuint>(cols);
        m_indices.insert(m_indices.end(), {a, a + 1, d + 1, d});
      }
    m_indexColumns = cols;
    m_indexRows = rows;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m_surface.positions.data());
  glColorPointer(3, GL_FLOAT, 0, m_colours.data());
  // One call for the whole surface; only a list longer than a call can
  // count is split, on a quadrilateral's boundary.
  constexpr std::size_t kMaxCall = std::size_t{1} << 30;
  // kMaxCall is a multiple of four, so every split falls between quads, and 2^30 still fits in a
  // GLsizei.
  for (std::size_t at = 0; at < m_indices.size(); at += kMaxCall) {
    const std::size_t n = std::min(kMaxCall, m_indices.size() - at);
    glDrawElements(GL_QUADS, static_cast<GLsizei>(n), GL_UNSIGNED_INT, m_indices.data() + at);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Emits one immediate-mode vertex at index r times columns plus c, with texture coordinate (u, v);
// the height colour is set only when colour is true, otherwise the current colour stays.
void C3DRenderer::Corner(int c, int r, float u, float v, bool colour) const {
  const std::size_t i =
      static_cast<std::size_t>(r) * static_cast<std::size_t>(m_surface.columns) + static_cast<std::size_t>(c);
  glTexCoord2f(u, v);
  if (colour) glColor3fv(&m_colours[3 * i]);
  glVertex3fv(&m_surface.positions[3 * i]);
}

// Draws the cell in the same corner order as the index list, with texture coordinates from (u0,
// v0) to (u0 + du, v0 + dv); callers wrap it in glBegin(GL_QUADS) and glEnd.
void C3DRenderer::Quad(int cell, float u0, float v0, float du, float dv, bool colour) const {
  const int c = cell % ColumnsOfCells(), r = cell / ColumnsOfCells();
  Corner(c, r, u0, v0, colour);
  Corner(c + 1, r, u0 + du, v0, colour);
  Corner(c + 1, r + 1, u0 + du, v0 + dv, colour);
  Corner(c, r + 1, u0, v0 + dv, colour);
}

void C3DRenderer::BuildDrape(COpenGLView& view, const CDrapeKey& key) {
  // Old textures go first, so a tile whose read fails is left without a texture rather than with a
  // stale one.
  ReleaseDrape();
  CWaitCapture wait;
  // The plan holds one rectangle per cell; an empty one means no image lies under that cell.
  const CDrapePlan plan = view.PlanCurrentDrape(key.bounds);
  m_cells.assign(plan.tiles.size(), CCellTexture{});
  std::vector<BYTE> pixels;
  // Reads a cell's pixels into the shared buffer; a false return leaves that cell without a
  // texture.
  auto read = [&](std::size_t cell) { return view.ReadDrapeTile(plan, key.bounds, cell, pixels); };

  // The tiles' mip-mapped textures are made by GLU from each tile, in a
  // scratch texture: its levels are what the tile's own texture would hold.
  GLuint scratch = 0;
  glGenTextures(1, &scratch);
  glBindTexture(GL_TEXTURE_2D, scratch);
  GLint side = 0, sideY = 0;
  {
    // Building mipmaps from a blank tile of the plan's size shows what size GLU gives level 0
    // after scaling to powers of two; side and sideY are then the size of every full tile's
    // texture.
    std::vector<BYTE> blank(static_cast<std::size_t>(std::max<long>(plan.tile.cx, 1)) *
                                static_cast<std::size_t>(std::max<long>(plan.tile.cy, 1)) * 3,
                            0);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, plan.tile.cx, plan.tile.cy, GL_RGB, GL_UNSIGNED_BYTE, blank.data());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &side);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &sideY);
  }
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  // Pages are at most 4096 texels a side and never above the driver's maximum; a reported maximum
  // below 64 is taken as 64.
  const int pageLimit = std::min(kPageSideLimit, std::max<int>(maxTexture, 64));
  // Tiles of one size share pages: each tile sits in a block twice its
  // size, repeated so that sampling at its edges wraps round as in a
  // texture of its own, at every mip level.
  const int block = 2 * side;
  // Pages need square tile textures: with side 256 the block is 512, so a 4096 page holds 8 blocks
  // a row and 64 in all; tiles that are not square share no page.
  const int perRow = block > 0 && side == sideY ? pageLimit / block : 0;
  std::vector<int> shared;
  for (std::size_t i = 0; i < plan.tiles.size(); ++i) {
    const RECT& t = plan.tiles[i];
    if (IsRectEmpty(t)) continue;
    // Only full-size tiles share pages; a tile cut by the image's edge has another size and gets a
    // texture of its own.
    if (perRow > 0 && RectWidth(t) == plan.tile.cx && RectHeight(t) == plan.tile.cy) shared.push_back(int(i));
  }
  const std::int64_t perPage = std::int64_t{perRow} * perRow;
  std::int64_t atlasBytes = 0;
  if (perPage > 0 && !shared.empty()) {
    // The estimate is pages times page area times 4 bytes times 4/3 for the mip chain; a single
    // page is sized to its tiles, so 10 tiles of side 256 need 4 blocks across, 2048 texels, or
    // 22,369,621 bytes.
    const std::int64_t pages = (static_cast<std::int64_t>(shared.size()) + perPage - 1) / perPage;
    atlasBytes = pages * std::int64_t{pageLimit} * pageLimit * 4 * 4 / 3;
    if (pages == 1) {
      const int n = NextPowerOfTwo(block * static_cast<int>(std::ceil(std::sqrt(double(shared.size())))));
      atlasBytes = std::int64_t{n} * n * 4 * 4 / 3;
    }
  }
  // Over budget, no tile shares a page: every tile then falls to the own-texture loop below.
  if (atlasBytes > kAtlasBudget) shared.clear();

  // Tiles of their own: cut by the image's edge, or too many to share pages.
  std::vector<char> onPage(plan.tiles.size(), 0);
  for (int i : shared) onPage[static_cast<std::size_t>(i)] = 1;
  for (std::size_t i = 0; i < plan.tiles.size(); ++i) {
    const RECT& t = plan.tiles[i];
    // Each remaining non-empty tile that reads gets its own mipmapped texture at its own size.
    if (IsRectEmpty(t) || onPage[i] || !read(i)) continue;
    glGenTextures(1, &m_cells[i].own);
    glBindTexture(GL_TEXTURE_2D, m_cells[i].own);
    SetTileParameters();
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, RectWidth(t), RectHeight(t), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  }

  // Mip levels of a tile texture down to 1 by 1: side 256 gives levels 0 to 8.
  const int levels = Log2(std::max(side, 1));
  std::vector<BYTE> level;
  // One page for each run of perPage shared tiles, in order.
  for (std::size_t first = 0; first < shared.size(); first += static_cast<std::size_t>(perPage)) {
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(perPage), shared.size() - first);
    const int across = static_cast<int>(std::ceil(std::sqrt(double(count))));
    // A page is no larger than its tiles need: 5 tiles need 3 blocks across, which with block 512
    // is 1536 texels, rounded up to 2048 and capped at pageLimit.
    const int pageSide = std::min(pageLimit, NextPowerOfTwo(across * block));
    const int blocksAcross = pageSide / block;
    // CPU copies of each level of the page, filled with zeros, so the block of a tile that fails
    // to read stays black.
    std::vector<std::vector<BYTE>> buffers(static_cast<std::size_t>(levels) + 1);
    for (int l = 0; l <= levels; ++l) {
      const std::size_t s = static_cast<std::size_t>(std::max(pageSide >> l, 1));
      buffers[static_cast<std::size_t>(l)].assign(s * s * 3, 0);
    }
    CPage page;
    for (std::size_t k = 0; k < count; ++k) {
      const int cell = shared[first + k];
      const int bx = static_cast<int>(k) % blocksAcross, by = static_cast<int>(k) / blocksAcross;
      CCellTexture& ct = m_cells[static_cast<std::size_t>(cell)];
      ct.page = static_cast<int>(m_pages.size());
      // The cell samples the middle of its block, offset by half a tile, and du and dv cover
      // exactly one tile: block column 1 with side 256 on a 2048 page gives u0 = (512 + 128) /
      // 2048 = 0.3125 and du = 0.125.
      ct.u0 = static_cast<float>(bx * block + side / 2) / static_cast<float>(pageSide);
      ct.v0 = static_cast<float>(by * block + side / 2) / static_cast<float>(pageSide);
      ct.du = ct.dv = static_cast<float>(side) / static_cast<float>(pageSide);
      page.cells.push_back(cell);
      // The coordinates are set even when the read fails, so the cell still draws from its block,
      // which keeps its zeros.
      if (!read(static_cast<std::size_t>(cell))) continue;
      glBindTexture(GL_TEXTURE_2D, scratch);
      // GLU builds the tile's mip chain in the scratch texture; each level is then read back and
      // copied into the same level of the page.
      gluBuild2DMipmaps(GL_TEXTURE_2D, 3, plan.tile.cx, plan.tile.cy, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
      for (int l = 0; l <= levels; ++l) {
        const int s = std::max(side >> l, 1);
        level.resize(static_cast<std::size_t>(s) * s * 3);
        glGetTexImage(GL_TEXTURE_2D, l, GL_RGB, GL_UNSIGNED_BYTE, level.data());
        const int ps = std::max(pageSide >> l, 1);
        // Block offsets halve with each level, as the page does, so a block stays in place at
        // every level.
        const int ox = (bx * block) >> l, oy = (by * block) >> l;
        BYTE* out = buffers[static_cast<std::size_t>(l)].data();
        // The block holds the tile moved by half its size, repeated: the
        // middle of the block is the tile, its border the wrapped edges.
        for (int y = 0; y < 2 * s; ++y) {
          // Block row y takes tile row (y - s/2) mod s: with s = 4, block rows 0 to 7 take tile
          // rows 2, 3, 0, 1, 2, 3, 0, 1, so the whole tile sits in the middle with wrapped halves
          // around it.
          const int ty = (y - s / 2 + s) % s;
          for (int x = 0; x < 2 * s; ++x) {
            const int tx = (x - s / 2 + s) % s;
            std::memcpy(out + (static_cast<std::size_t>(oy + y) * ps + static_cast<std::size_t>(ox + x)) * 3,
                        level.data() + (static_cast<std::size_t>(ty) * s + static_cast<std::size_t>(tx)) * 3, 3);
          }
        }
      }
    }
    glGenTextures(1, &page.texture);
    glBindTexture(GL_TEXTURE_2D, page.texture);
    SetTileParameters();
    // Limits the page to the levels uploaded, so the texture is complete even though it stops
    // where a tile reaches 1 by 1, well before the page does.
    glTexParameteri(GL_TEXTURE_2D, kTextureMaxLevel, levels);
    for (int l = 0; l <= levels; ++l) {
      const int ps = std::max(pageSide >> l, 1);
      glTexImage2D(GL_TEXTURE_2D, l, 3, ps, ps, 0, GL_RGB, GL_UNSIGNED_BYTE,
                   buffers[static_cast<std::size_t>(l)].data());
    }
    m_pages.push_back(std::move(page));
  }
  // Unbinds so the frame's later texture calls start from texture 0.
  glDeleteTextures(1, &scratch);
  glBindTexture(GL_TEXTURE_2D, 0);
  m_drapeKey = key;
  m_drapeBuilt = true;
}

void C3DRenderer::DrawDraped(COpenGLView& view) {
  if (!view.drapeDoc) return;
  const int cols = m_surface.columns, rows = m_surface.rows;
  if (cols < 2 || rows < 2) return;
  const bool colour = view.colourOverlay != 0;
  glEnable(GL_TEXTURE_2D);
  // Modulate multiplies the tile by the height colour when the colour overlay is on; decal shows
  // the tile alone.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, colour ? GL_MODULATE : GL_DECAL);
  const RECT bounds = DrapeBounds(*view.drapeDoc);
  const int cells = (cols - 1) * (rows - 1);
  // A cell without a tile on the image is drawn in its height's colour.
  auto plain = [&](int cell) {
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    Quad(cell, 0, 0, 1, 1, true);
    glEnd();
    // Texturing is enabled again for the next cell.
    glEnable(GL_TEXTURE_2D);
  };

  // Uploads each cell's tile into the default texture object and draws it before the next upload;
  // nothing is kept, and the cache below is not used.
  if (uploadEveryFrame) {
    const CDrapePlan plan = view.PlanCurrentDrape(bounds);
    std::vector<BYTE> pixels;
    glBindTexture(GL_TEXTURE_2D, 0);
    SetTileParameters();
    // Bounded by both the cell count and the plan's tiles, so a plan shorter than the grid leaves
    // the remaining cells undrawn.
    for (int cell = 0; cell < cells && cell < static_cast<int>(plan.tiles.size()); ++cell) {
      const RECT& t = plan.tiles[static_cast<std::size_t>(cell)];
      if (IsRectEmpty(t) || !view.ReadDrapeTile(plan, bounds, static_cast<std::size_t>(cell), pixels)) {
        plain(cell);
        continue;
      }
      gluBuild2DMipmaps(GL_TEXTURE_2D, 3, RectWidth(t), RectHeight(t), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
      glBegin(GL_QUADS);
      Quad(cell, 0, 0, 1, 1, colour);
      glEnd();
    }
    return;
  }

  const CQznDoc& image = *view.drapeDoc;
  const CDrapeKey key{&image,
                      image.m_image.pixels,
                      image.m_image.width,
                      image.m_image.height,
                      image.m_image.bitsPerSample,
                      image.m_image.planes,
                      view.imageRect,
                      bounds,
                      view.UpdateTileSize(),
                      cols,
                      rows,
                      view.drapeGeneration};
  // The drape is built on the first draped frame and again whenever any member of the key changes.
  if (!m_drapeBuilt || !(key == m_drapeKey)) BuildDrape(view, key);

  // A page's cells in vertex arrays, a bounded batch at a time: texture
  // coordinate, colour and position of each corner (the decal mode of a
  // frame without the colour overlay ignores the colour).
  constexpr std::size_t kBatchCells = 16384;
  // Two texture, three colour and three position floats per corner, read through strided pointers
  // into the same batch.
  constexpr std::size_t kFloatsPerCorner = 8;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  for (const CPage& page : m_pages) {
    glBindTexture(GL_TEXTURE_2D, page.texture);
    for (std::size_t at = 0; at < page.cells.size(); at += kBatchCells) {
      const std::size_t n = std::min(kBatchCells, page.cells.size() - at);
      m_batch.resize(n * 4 * kFloatsPerCorner);
      float* out = m_batch.data();
      for (std::size_t k = 0; k < n; ++k) {
        const int cell = page.cells[at + k];
        const CCellTexture& t = m_cells[static_cast<std::size_t>(cell)];
        // Each corner entry holds column, row, u and v; the vertex index is row times columns plus
        // column.
        const int c = cell % ColumnsOfCells(), r = cell / ColumnsOfCells();
        const float corners[4][4] = {{float(c), float(r), t.u0, t.v0},
                                     {float(c + 1), float(r), t.u0 + t.du, t.v0},
                                     {float(c + 1), float(r + 1), t.u0 + t.du, t.v0 + t.dv},
                                     {float(c), float(r + 1), t.u0, t.v0 + t.dv}};
        for (const auto& k4 : corners) {
          const std::size_t i = static_cast<std::size_t>(k4[1]) * static_cast<std::size_t>(m_surface.columns) +
                                static_cast<std::size_t>(k4[0]);
          out[0] = k4[2];
          out[1] = k4[3];
          std::memcpy(out + 2, &m_colours[3 * i], 3 * sizeof(float));
          std::memcpy(out + 5, &m_surface.positions[3 * i], 3 * sizeof(float));
          out += kFloatsPerCorner;
        }
      }
      constexpr GLsizei stride = kFloatsPerCorner * sizeof(float);
      glTexCoordPointer(2, GL_FLOAT, stride, m_batch.data());
      glColorPointer(3, GL_FLOAT, stride, m_batch.data() + 2);
      glVertexPointer(3, GL_FLOAT, stride, m_batch.data() + 5);
      glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(n * 4));
    }
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  // Cells on no page come last: with their own texture in immediate mode, or in plain colour when
  // they have none.
  for (int cell = 0; cell < cells && cell < static_cast<int>(m_cells.size()); ++cell) {
    const CCellTexture& t = m_cells[static_cast<std::size_t>(cell)];
    if (t.page >= 0) continue;
    if (!t.own) {
      plain(cell);
      continue;
    }
    glBindTexture(GL_TEXTURE_2D, t.own);
    glBegin(GL_QUADS);
    Quad(cell, 0, 0, 1, 1, colour);
    glEnd();
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void C3DRenderer::RenderSurface(COpenGLView& view) {
  const COpenGLDoc* doc = view.Document();
  if (!doc) return;
  // Keeps the surface and colours current first, since both drawing paths read them.
  UpdateSurface(*doc, view.verticalScale, FrameRampType(view));
  if (!view.DrapeMode()) {
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    DrawColoured();
    return;
  }
  view.UpdateTileSize();
  DrawDraped(view);
}

// ---- the canvas -------------------------------------------------------------------------

namespace {

wxGLAttributes CanvasAttributes() {
  // Double-buffered RGBA with a depth buffer; 24 depth bits where the
  // display has them (picks and hidden surfaces are finer than with 16).
  wxGLAttributes deep;
  deep.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
  // Falls back to 16 depth bits when the display cannot give 24.
  if (wxGLCanvas::IsDisplaySupported(deep)) return deep;
  wxGLAttributes plain;
  plain.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
  return plain;
}

}  // namespace

// The view and renderer are made here, but GL state is set only at the first paint, when the
// context can be made current.
C3DCanvas::C3DCanvas(wxWindow* parent, COpenGLDoc* doc)
    : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_view(std::make_unique<COpenGLView>(doc, this)),
      m_renderer(std::make_unique<C3DRenderer>()),
      m_timer(this, COpenGLView::kRotationTimer) {
  // The paint handler covers the whole client area, so wx is told not to erase the background
  // first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_context = std::make_unique<wxGLContext>(this);
  Bind(wxEVT_PAINT, &C3DCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &C3DCanvas::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &C3DCanvas::OnLeftDown, this);
  Bind(wxEVT_TIMER, &C3DCanvas::OnTimer, this, COpenGLView::kRotationTimer);
}

C3DCanvas::~C3DCanvas() {
  m_timer.Stop();
  // Releasing needs the context current, so nothing is released when the canvas never became ready
  // or cannot be made current.
  if (m_ready && MakeCurrent()) m_renderer->Release();
}

// Scales window coordinates by the content scale factor: at scale 2, (100, 50) becomes (200, 100);
// y still counts from the top.
wxPoint C3DCanvas::ToGlPixels(const wxPoint& p) const {
  const double s = GetContentScaleFactor();
  return wxPoint(static_cast<int>(p.x * s), static_cast<int>(p.y * s));
}

// The view gets the client size in GL pixels before every draw or read.
void C3DCanvas::SyncSize() {
  const wxSize size = GetClientSize();
  const wxPoint gl = ToGlPixels(wxPoint(size.x, size.y));
  m_view->OnSize(gl.x, gl.y);
}

bool C3DCanvas::MakeCurrent() {
  // A canvas not shown on screen is never made current, so every GL path returns early until it is
  // shown.
  if (!m_context || !m_context->IsOK() || !IsShownOnScreen()) return false;
  return SetCurrent(*m_context);
}

bool C3DCanvas::InitOpenGL() {
  // A failure to make the context current is retried on the next call; once state has been set, a
  // GL error leaves the canvas not ready for good.
  if (m_initTried) return m_ready;
  if (!MakeCurrent()) return false;
  m_initTried = true;
  m_renderer->InitState();
  m_ready = glGetError() == GL_NO_ERROR;
  return m_ready;
}

void C3DCanvas::DrawFrame() {
  // The time covers setup, drawing and waiting in glFinish for GL to complete the frame.
  const auto start = std::chrono::steady_clock::now();
  const CFrameSetup f = m_view->SetupFrame();
  glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(f.projection.data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(f.modelView.data());
  glPushMatrix();
  m_renderer->RenderSurface(*m_view);
  glPopMatrix();
  glFinish();
  m_lastFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void C3DCanvas::OnPaint(wxPaintEvent&) {
  // The paint DC is made even when drawing is skipped, as wx paint handlers require.
  wxPaintDC dc(this);
  if (!InitOpenGL() || !MakeCurrent()) return;
  if (!m_depthWarned && wxDisplayDepth() < 16) {
    // Once per window: a message at every frame would come back at once.
    m_depthWarned = true;
    AfxMessageBox(res::text::kNeed16BitDisplay, MB_OK | MB_ICONEXCLAMATION);
  }
  SyncSize();
  DrawFrame();
  SwapBuffers();
}

void C3DCanvas::OnSize(wxSizeEvent& e) {
  SyncSize();
  // Repaints without erasing; the event is skipped so wx's own size handling also runs.
  Refresh(false);
  e.Skip();
}

void C3DCanvas::OnLeftDown(wxMouseEvent& e) {
  SetFocus();
  // The view gets the click in GL pixels, with y still counted from the top.
  const wxPoint p = ToGlPixels(e.GetPosition());
  m_view->OnLButtonDown(p.x, p.y);
  e.Skip();
}

void C3DCanvas::OnTimer(wxTimerEvent&) { m_view->OnTimer(COpenGLView::kRotationTimer); }

void C3DCanvas::Invalidate() { Refresh(false); }

void C3DCanvas::StartTimer(int id, int milliseconds) {
  // Only the rotation timer exists; other ids are ignored.
  if (id == COpenGLView::kRotationTimer) m_timer.Start(milliseconds);
}

void C3DCanvas::StopTimer(int id) {
  if (id == COpenGLView::kRotationTimer) m_timer.Stop();
}

bool C3DCanvas::RunDialog(CDialogModel& dialog) { return RunDialogModal(this, dialog); }

void C3DCanvas::CursorMoved() {
  // Formats the global cursor coordinates as the view left them and keeps the text for later.
  m_picked = FormatCoordinates(g_cursorX, g_cursorY);
  if (CMainFrame* frame = MainFrame()) frame->SetCoordinateText(m_picked);
}

void C3DCanvas::SetUploadEveryFrame(bool every) {
  // Takes effect at the next paint, which the refresh requests.
  m_renderer->uploadEveryFrame = every;
  Refresh(false);
}

std::int64_t C3DCanvas::DrapeTextureCount() const { return m_renderer->TextureCount(); }

// Makes the framebuffer and its two renderbuffers on first use, gives them new storage when the
// size changes, and binds it; it returns false with the window's frame bound when entry points are
// missing, the size is not positive or the result is incomplete.
bool C3DCanvas::BindOffscreen(int width, int height) {
  C3DRenderer& r = *m_renderer;
  if (!r.fboLoaded || width <= 0 || height <= 0) return false;
  if (!r.framebuffer || r.fbWidth != width || r.fbHeight != height) {
    if (!r.framebuffer) {
      r.fbo.genFramebuffers(1, &r.framebuffer);
      r.fbo.genRenderbuffers(1, &r.colourBuffer);
      r.fbo.genRenderbuffers(1, &r.depthBuffer);
    }
    r.fbo.bindRenderbuffer(kRenderbuffer, r.colourBuffer);
    r.fbo.renderbufferStorage(kRenderbuffer, kRgba8, width, height);
    r.fbo.bindRenderbuffer(kRenderbuffer, r.depthBuffer);
    r.fbo.renderbufferStorage(kRenderbuffer, r.depthFormat, width, height);
    r.fbo.bindRenderbuffer(kRenderbuffer, 0);
    r.fbo.bindFramebuffer(kFramebuffer, r.framebuffer);
    r.fbo.framebufferRenderbuffer(kFramebuffer, kColourAttachment0, kRenderbuffer, r.colourBuffer);
    r.fbo.framebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, r.depthBuffer);
    r.fbWidth = width;
    r.fbHeight = height;
  }
  r.fbo.bindFramebuffer(kFramebuffer, r.framebuffer);
  if (r.fbo.checkFramebufferStatus(kFramebuffer) != kFramebufferComplete) {
    r.fbo.bindFramebuffer(kFramebuffer, 0);
    return false;
  }
  return true;
}

void C3DCanvas::UnbindOffscreen() {
  if (m_renderer->fboLoaded) m_renderer->fbo.bindFramebuffer(kFramebuffer, 0);
}

bool C3DCanvas::ReadDepth(int x, int y, float& depth) {
  if (!InitOpenGL() || !MakeCurrent()) return false;
  SyncSize();
  // Draws the frame again off screen, so the depth under the point matches the current view.
  const bool offscreen = BindOffscreen(m_view->clientWidth, m_view->clientHeight);
  if (!offscreen) {
    // A driver without framebuffer objects: the window's back buffer, drawn
    // and read but not shown. The window was just clicked, so the point
    // under the pointer is the window's own.
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
  }
  DrawFrame();
  // glReadPixels counts y from the bottom row.
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  if (offscreen) UnbindOffscreen();
  // A GL error raised since the last check fails the read.
  return glGetError() == GL_NO_ERROR;
}

void C3DCanvas::DisableOffscreen() {
  if (!InitOpenGL() || !MakeCurrent()) return;
  m_renderer->ReleaseOffscreen();
  // From here on captures fail and depth reads use the back buffer for the rest of the canvas's
  // life.
  m_renderer->fboLoaded = false;
}

namespace {

// Reads the bound read buffer; with height 2, GL row 1 becomes picture row 0.
bool ReadPicture(int width, int height, C3DPicture& picture) {
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  // On a GL error the picture is left as it was.
  if (glGetError() != GL_NO_ERROR) return false;
  // GL rows run from the bottom up.
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(rows.size());
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y)
    std::memcpy(picture.rgb.data() + stride * static_cast<std::size_t>(y),
                rows.data() + stride * static_cast<std::size_t>(height - 1 - y), stride);
  return true;
}

}  // namespace

wxImage C3DCanvas::RenderClientImage() {
  C3DPicture picture;
  // An empty wxImage stands for a failed or zero-size capture.
  if (!Capture(picture) || picture.width <= 0 || picture.height <= 0) return wxImage();
  // Allocates without clearing; the copy fills all width times height times 3 bytes.
  wxImage image(picture.width, picture.height, false);
  std::copy(picture.rgb.begin(), picture.rgb.end(), image.GetData());
  return image;
}

bool C3DCanvas::Capture(C3DPicture& picture) {
  if (!InitOpenGL() || !MakeCurrent()) return false;
  SyncSize();
  // Without a framebuffer object there is no capture; only ReadBackBuffer uses the window's back
  // buffer.
  if (!BindOffscreen(m_view->clientWidth, m_view->clientHeight)) return false;
  DrawFrame();
  const bool ok = ReadPicture(m_view->clientWidth, m_view->clientHeight, picture);
  UnbindOffscreen();
  return ok;
}

bool C3DCanvas::ReadBackBuffer(C3DPicture& picture) {
  if (!InitOpenGL() || !MakeCurrent()) return false;
  SyncSize();
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  // Draws into the back buffer and reads it without swapping, so the picture shows the current
  // view while nothing changes on screen.
  DrawFrame();
  return ReadPicture(m_view->clientWidth, m_view->clientHeight, picture);
}

}  // namespace qzn
