#pragma once

#include "data/ColourScale.h"
#include "data/FeatureTable.h"
#include "data/PlotArrays.h"
#include "graph/CGLScatterGraph.h"

#include "support/TestColumns.h"
#include <algorithm>
#include <iterator>

#include <random>
#include <vector>

// Points and colours for a recorded scene, held for as long as a graph shows them.
struct MovieSceneData {
    TestColumns points;
    std::vector<COLORREF> colours;

    // The built-in default table in its own four colours, as the dialog shows it.
    static MovieSceneData Default()
    {
        FeatureTable table;
        PlotArrays::FillDefaultTable(table);
        MovieSceneData d = FromTable(table, 0);
        std::copy(std::begin(PlotArrays::kDefaultColours), std::end(PlotArrays::kDefaultColours),
                  d.colours.begin());
        return d;
    }

    // n random points in 4 dimensions, the fourth as colour index.
    static MovieSceneData Coloured(int n, unsigned seed)
    {
        FeatureTable table;
        table.Allocate(4, n);
        std::mt19937 gen(seed);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        for (std::size_t d = 0; d < table.columns.size(); ++d)
            for (float& v : table.MutableColumn(d))
                v = normal(gen);
        return FromTable(table, 4);
    }

    static MovieSceneData FromTable(const FeatureTable& table, int colourDim)
    {
        MovieSceneData d;
        std::vector<PlotPoint> points(std::size_t(table.pointCount));
        d.colours.resize(std::size_t(table.pointCount));
        PlotArrays::FillPlotPoints(table, 1, 2, 3, points.data());
        d.points = points;
        PlotArrays::FillColours(table, colourDim, d.colours.data());
        return d;
    }

    void AttachTo(CGLScatterGraph& graph)
    {
        graph.SetPoints(points, colours);
        graph.AutoScale();
    }
};
