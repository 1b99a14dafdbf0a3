#pragma once

#include "batch/OffscreenGL.h"
#include "graph/ScatterSceneRenderer.h"
#include "movie/MovieFrameSource.h"
#include "view/ScatterScene.h"

#include <string>

class CBatchScene;
class CRenderOptions;
class QImage;

// The batch picture without any window: the scene of a CBatchScene in the view
// of the render options (size, angles, projection, background), drawn with
// ScatterSceneRenderer into an OffscreenGL framebuffer. --snapshot draws it
// once; --movie records its frames, so that a movie frame is the snapshot of
// the same options at the same angles.
//
// The GL context made by Create stays current until the view goes; nothing
// else may make a context current in between.
class OffscreenSceneView : public MovieFrameSource {
public:
    // batch must outlive the view: the scene points into its arrays.
    OffscreenSceneView(const CBatchScene& batch, const CRenderOptions& options);
    ~OffscreenSceneView() override;
    OffscreenSceneView(const OffscreenSceneView&) = delete;
    OffscreenSceneView& operator=(const OffscreenSceneView&) = delete;

    // Makes the context and the framebuffer of the options' size and readies
    // the renderer. False with a one-line reason when there is no usable
    // OpenGL or not enough memory for it (see MemoryShort); every other call
    // then does nothing.
    bool Create(std::string& error);
    // Why Create failed: memory is no missing OpenGL.
    OffscreenGL::Failure LastFailure() const { return m_gl.LastFailure(); }

    QSize PictureSize() const override;
    // Nothing turns this view but the recording.
    void StopSpin() override {}
    float Angle(MovieAxis axis) const override;
    void SetAngle(MovieAxis axis, float degrees) override;
    void PaintNow() override;
    void HoldPictureScale(bool hold) override { m_renderer.HoldDensityTop(hold); }
    void CaptureFrame(std::uint8_t* pixels, int width, int height) override;

    // The picture last drawn as a top-down RGB image; null when its memory
    // could not be had or before Create.
    QImage Picture() const;
    // True when the want of memory made Create fail, or left the picture last
    // drawn without its points.
    bool MemoryShort() const { return m_gl.MemoryShort() || m_renderer.PointsShort(); }
    // After memory ran out inside a drawing call: the context is left alone
    // from now on (see OffscreenGL::Abandon); every other call does nothing.
    void Abandon();

private:
    OffscreenGL m_gl;
    ScatterSceneRenderer m_renderer;
    ScatterScene m_scene;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bCreated = false;
};
