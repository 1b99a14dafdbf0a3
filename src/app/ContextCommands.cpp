#include "app/ContextCommands.h"

#include "app/CSettings.h"
#include "app/FileDialogs.h"
#include "app/LoadFlow.h"
#include "app/PlotBinding.h"
#include "data/PlotData.h"
#include "data/TableCsvWriter.h"
#include "graph/CGLSelectableScatterGraph.h"
#include "platform/CPlatform.h"
#include "platform/DibImage.h"
#include "view/PictureFile.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QWidget>

#include <cstdint>
#include <new>
#include <vector>

ContextCommands::ContextCommands(QWidget& window, PlotData& data, CGLSelectableScatterGraph* const& graph,
                                 PlotBinding& binding, CSettings& settings, FileDialogs& files,
                                 LoadFlow& load)
    : m_data(data), m_graph(graph), m_binding(binding), m_settings(settings), m_files(files), m_load(load)
{
    m_undoAction = AddCommand(window, "Ctrl+Z", &ContextCommands::OnUndo);
    m_redoAction = AddCommand(window, "Ctrl+Shift+Z", &ContextCommands::OnRedo);
    m_savePictureAction = AddCommand(window, "Ctrl+S", &ContextCommands::OnSavePicture);
    m_savePictureAction->setText("Save &picture as...");
    m_saveTableAction = AddCommand(window, "Ctrl+Shift+S", &ContextCommands::OnSaveTable);
    m_saveTableAction->setText("Save &table as...");
    ShowUndoSteps();
}

QAction* ContextCommands::AddCommand(QWidget& window, const QString& keys, void (ContextCommands::*handler)())
{
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(keys));
    // A focused edit takes its own keys (Ctrl+Z undoes its typing) before the window's.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, &window, [this, handler] { (this->*handler)(); });
    window.addAction(action);
    return action;
}

void ContextCommands::AddTo(QMenu& menu)
{
    ShowUndoSteps();
    menu.addAction(m_undoAction);
    menu.addAction(m_redoAction);
    menu.addSeparator();

    menu.addAction(m_savePictureAction);
    menu.addAction(m_saveTableAction);
    QMenu* recent = menu.addMenu("Recent &files");
    for (const CSettings::RecentFile& entry : m_settings.m_recentFiles)
        // Shown as text only; the path is kept as bytes for the reader, the
        // table apart from it. A file that cannot be opened is dropped from
        // the list after the reader's message.
        recent->addAction(QFile::decodeName(entry.Caption().c_str()), &menu,
                          [this, entry] { m_load.ReadFeatureFile(entry.path, entry.dataset); });
    recent->setEnabled(!m_settings.m_recentFiles.empty());
    menu.addSeparator();

    QAction* names = menu.addAction("Show column &names");
    names->setCheckable(true);
    names->setChecked(m_settings.m_showColumnNames);
    QObject::connect(names, &QAction::toggled, &menu, [this](bool on) { OnShowColumnNames(on); });
    QAction* legend = menu.addAction("Show colour &legend");
    legend->setCheckable(true);
    legend->setChecked(m_settings.m_showColourLegend);
    QObject::connect(legend, &QAction::toggled, &menu, [this](bool on) { OnShowColourLegend(on); });
    // A plot setting like the point size: not remembered, off at every start.
    QAction* density = menu.addAction("Show &density");
    density->setCheckable(true);
    density->setChecked(m_graph != nullptr && m_graph->Scene().m_bDensity);
    density->setEnabled(m_graph != nullptr);
    QObject::connect(density, &QAction::toggled, &menu, [this](bool on) { OnShowDensity(on); });
}

void ContextCommands::ShowUndoSteps()
{
    // The steps are named as the history names them ("Undo Colour sel").
    const ColourHistory& history = m_data.History();
    m_undoAction->setText(
        QString::fromStdString(history.CanUndo() ? "&Undo " + history.UndoName() : "&Undo"));
    m_undoAction->setEnabled(history.CanUndo());
    m_redoAction->setText(
        QString::fromStdString(history.CanRedo() ? "&Redo " + history.RedoName() : "&Redo"));
    m_redoAction->setEnabled(history.CanRedo());
}

void ContextCommands::OnUndo()
{
    if (m_data.Undo())
        m_binding.ShowColours();
}

void ContextCommands::OnRedo()
{
    if (m_data.Redo())
        m_binding.ShowColours();
}

QImage ContextCommands::ReadPicture(COpenGLWnd& graph)
{
    const QSize size = graph.ClientSize();
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    // The rows are read whole, whatever the width: unlike the clipboard's
    // bitmap and the movie's frames, a PNG needs no width of a multiple of 4.
    std::vector<std::uint8_t> rows;
    try {
        rows.assign(std::size_t(size.width()) * std::size_t(size.height()) * 3, 0);
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    // Painted first, so that the picture shows the scene and never what a
    // projection pass left in the framebuffer.
    graph.PaintNow();
    graph.CaptureFrame(rows.data(), size.width(), size.height());
    return DibImage::FromBottomUpBgr(rows.data(), size.width(), size.height());
}

void ContextCommands::OnSavePicture()
{
    if (!m_graph)
        return;
    std::string path;
    if (!m_files.AskSaveFile("savePicture", "PNG Files (*.png)|*.png||", ".png", path))
        return;
    const QImage image = ReadPicture(*m_graph);
    std::string error = "there is no picture to save";
    if (image.isNull() || !PictureFile::SavePng(image, QFile::decodeName(path.c_str()), error))
        CPlatform::Get().MessageBox("Couldn't save the picture to " + path + ": " + error,
                                    MessageIcon::Warning);
}

void ContextCommands::OnSaveTable()
{
    std::string path;
    if (!m_files.AskSaveFile("saveTable", "CSV Files (*.csv)|*.csv|All Files (*)|*||", ".csv", path))
        return;
    const TableCsvWriter::Result result =
        TableCsvWriter::Save(path, m_data.Table(), m_data.Names(), m_data.Colours());
    if (!result.ok)
        CPlatform::Get().MessageBox("Couldn't save the table to " + path + ": " + result.message,
                                    MessageIcon::Warning);
}

void ContextCommands::OnShowColumnNames(bool on)
{
    m_settings.m_showColumnNames = on;
    m_settings.SaveIfPossible();
    m_binding.ShowDimensionTips();
    m_binding.ShowNamesAndLegend();
}

void ContextCommands::OnShowDensity(bool on)
{
    if (m_graph != nullptr)
        m_graph->SetDensity(on);
}

void ContextCommands::OnShowColourLegend(bool on)
{
    m_settings.m_showColourLegend = on;
    m_settings.SaveIfPossible();
    m_binding.ShowNamesAndLegend();
}
