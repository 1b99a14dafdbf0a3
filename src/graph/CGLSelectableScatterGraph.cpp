#include "graph/CGLSelectableScatterGraph.h"

CGLSelectableScatterGraph::CGLSelectableScatterGraph(QWidget* parent) : CGLScatterGraph(parent) {}

CGLSelectableScatterGraph::~CGLSelectableScatterGraph() = default;
