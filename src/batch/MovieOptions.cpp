/*
 * Runs the shared parser with its targets set to this object's fields.
 */
#include "batch/MovieOptions.h"

bool MovieOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    CommandLineOptions::Target into{CommandLineOptions::Form::Movie, &render, this};
    return CommandLineOptions::Parse(args, into, error);
}
