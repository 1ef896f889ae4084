// vd_gui: widgets and the QML host.
