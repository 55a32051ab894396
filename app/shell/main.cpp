// Vireon: the microscopy program.
#include "optiq_app.h"

int main(int argc, char **argv)
{
    COptiqApp app(argc, argv);
    AppModules modules;
    app.setModules(std::move(modules));
    return app.run();
}
