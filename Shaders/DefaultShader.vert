#version 400

layout (location = 0) in vec3 aPos;
layout (location = 1) in vec3 aNormal;
layout (location = 2) in vec2 aTexCoords;

uniform int hasAnimation;
uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform mat4 parentoffset;
layout (location = 3) in ivec4 BoneIDs;
layout (location = 4) in vec4 Weights;
uniform mat4 gBones[10];
mat4 SelectedMatrix(bool skinned)
{
    if (!skinned)
        return mat4(1.0);
    return gBones[BoneIDs[0]] * Weights[0] + gBones[BoneIDs[1]] * Weights[1] +
           gBones[BoneIDs[2]] * Weights[2] + gBones[BoneIDs[3]] * Weights[3];
}

out vec3 Position;
out vec3 Normal;

void main()
{
    mat4 m = model * parentoffset * SelectedMatrix(hasAnimation != 0);
    Position = (m * vec4(aPos, 1.0)).xyz;
    Normal = transpose(inverse(mat3(m))) * aNormal;

    gl_Position = projection * view * vec4(Position, 1.0);
}
