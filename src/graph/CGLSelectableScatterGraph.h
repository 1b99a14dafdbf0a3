#pragma once

#include "graph/CGLScatterGraph.h"

// The scatter graph with lasso selection and point picking.
class CGLSelectableScatterGraph : public CGLScatterGraph {
    Q_OBJECT

public:
    explicit CGLSelectableScatterGraph(QWidget* parent = nullptr);
    ~CGLSelectableScatterGraph() override;

signals:
    // A click picked the point with this index (counted from 0); emitted synchronously.
    void PointClicked(int index);
    // A lasso has been drawn.
    void LassoDone();
};
