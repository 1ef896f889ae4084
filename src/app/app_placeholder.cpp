// vd_app: the application controller.
