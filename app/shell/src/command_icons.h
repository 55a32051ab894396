#pragma once
// Toolbar icons: the desktop theme's icon where there is a fitting one,
// else one drawn here.

#include <QIcon>

QIcon commandIcon(quint32 id);
