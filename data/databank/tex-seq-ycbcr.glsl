// Frames of Y'CbCr samples (red Y', green Cb, blue Cr) turned into R'G'B' by the BT.601
// video-range transform (Y' from 16 to 235, Cb and Cr from 16 to 240 around 128), with the
// coefficients of the CPU conversion.

#insert "frame-color"
    color = vec4(clamp(mat3(1.164, 1.164, 1.164,
                            0.0, -0.392, 2.017,
                            1.596, -0.813, 0.0) *
                       (color.rgb - vec3(16.0, 128.0, 128.0) / 255.0), 0.0, 1.0), 1.0);
#endpatch
