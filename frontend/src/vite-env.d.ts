// Values the build puts into the application module.

/** The catalogue service's base address, the same build-time value as the core's. */
declare const __PV_CLOUD_BASE_URL__: string;
