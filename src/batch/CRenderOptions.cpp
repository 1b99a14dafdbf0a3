/*
 * Passes the parsing to CommandLineOptions, with this object as the place where values land, and
 * afterwards fits the chosen dimensions to the loaded table. Parsing cannot check dimensions
 * against the table, so FitDims is a separate step after loading.
 */
#include "batch/CRenderOptions.h"

#include "data/PlotArrays.h"

CRenderOptions::Take CRenderOptions::TakeOption(const std::vector<std::string>& args, std::size_t& i,
                                                std::string& error)
{
    CommandLineOptions::Target into{CommandLineOptions::Form::Snapshot, this, nullptr};
    return CommandLineOptions::TakeOption(args, i, into, error);
}

bool CRenderOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    CommandLineOptions::Target into{CommandLineOptions::Form::Snapshot, this, nullptr};
    return CommandLineOptions::Parse(args, into, error);
}

bool CRenderOptions::FitDims(int dimCount, std::string& error)
{
    if (!dimsGiven) {
        const PlotArrays::Positions p = PlotArrays::DefaultPositions(dimCount);
        dimX = p.x, dimY = p.y, dimZ = p.z, dimColour = p.colour;
        return true;
    }
    // Dimensions count from 1, so one equal to dimCount is the last column and passes: with 3
    // columns, 3 is accepted and 4 refused.
    if (dimX > dimCount || dimY > dimCount || dimZ > dimCount || dimColour > dimCount) {
        error = "kordane: bad value for --dims: the table has " + std::to_string(dimCount) + " dimension" +
                (dimCount == 1 ? "" : "s");
        return false;
    }
    return true;
}
